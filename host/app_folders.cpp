/*
 * Makes and checks the app's data and cache folders under the desktop's user folders, named by the
 * configured identifier. The data folder is checked first, so its failure is returned without
 * trying the cache folder.
 */
#include "app_folders.hpp"

#include <glib.h>
#include <unistd.h>

#include <cerrno>

#include "core/config.hpp"

namespace velmora {
namespace {

std::string app_folder(const char* base) {
  g_autofree gchar* path = g_build_filename(base, std::string(kHostConfig.identifier).c_str(), nullptr);
  return path;
}

// The folder and what is wrong with it, or nothing when it can be used.
std::optional<std::string> unusable(const std::string& folder) {
  // An existing folder must also let this user read, write and enter it; errno from whichever call
  // failed goes into the message.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0 || access(folder.c_str(), R_OK | W_OK | X_OK) != 0) {
    return folder + ": " + g_strerror(errno);
  }
  return std::nullopt;
}

}  // namespace

std::string app_data_folder() { return app_folder(g_get_user_data_dir()); }

std::string app_cache_folder() { return app_folder(g_get_user_cache_dir()); }

std::optional<StartRefusal> prepare_app_folders() {
  if (std::optional<std::string> why = unusable(app_data_folder())) return StartRefusal{StartObstacle::kDataFolder, *why};
  if (std::optional<std::string> why = unusable(app_cache_folder())) return StartRefusal{StartObstacle::kCacheFolder, *why};
  return std::nullopt;
}

}  // namespace velmora
