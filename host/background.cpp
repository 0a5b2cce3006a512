/*
 * Keeps the two background choices in a file under the user's state folder, keeps the XDG
 * autostart entry in step with them, and serves the page's commands that read and change this
 * state. The constructor loads the kept choices once. change() writes or removes the autostart
 * entry first, then writes the settings file, and only then replaces settings_, so a failure
 * leaves the earlier choices in force. The outbox command records the page's count and attention
 * flag, then calls on_outbox_. The command handlers capture this, so the Background must outlive
 * them.
 */
#include "background.hpp"

#include <glib/gstdio.h>
#include <glib.h>

#include <cerrno>
#include <utility>

#include "core/config.hpp"
#include "core/window_state.hpp"

namespace velmora {
namespace {

using nlohmann::json;

bool write_file(const std::string& path, const std::string& text, int directory_mode, std::string& error) {
  // The parent folder is made with its parents, so a first write into a fresh state or autostart
  // folder works.
  g_autofree gchar* directory = g_path_get_dirname(path.c_str());
  g_autoptr(GError) failure = nullptr;
  // g_mkdir_with_parents also succeeds when the folder already exists, so repeated writes pass; on
  // failure errno holds the reason.
  if (g_mkdir_with_parents(directory, directory_mode) != 0) {
    error = "could not make " + std::string(directory) + ": " + g_strerror(errno);
    return false;
  }
  // g_file_set_contents writes to a temporary file and renames it over the target, so no reader
  // sees half a file.
  if (!g_file_set_contents(path.c_str(), text.c_str(), static_cast<gssize>(text.size()), &failure)) {
    error = failure->message;
    return false;
  }
  return true;
}

bool remove_file(const std::string& path, std::string& error) {
  // An absent file counts as removed, so turning start at login off twice still succeeds.
  if (g_unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = "could not remove " + path + ": " + g_strerror(errno);
  return false;
}

// The running executable, as the autostart entry must start it again.
std::string own_executable() {
  // /proc/self/exe resolves to an absolute path; when it cannot be read, the package name is used
  // as a bare command instead.
  g_autofree gchar* path = g_file_read_link("/proc/self/exe", nullptr);
  return path != nullptr ? path : std::string(kHostConfig.package_name);
}

json to_json(const BackgroundSettings& settings) {
  return json{{"keepReceivingAlerts", settings.keep_receiving_alerts}, {"startAtLogin", settings.start_at_login}};
}

}  // namespace

// settings_ stays both off when the file is absent or refused, and parse_background_settings gives
// both off for unreadable text.
Background::Background(std::function<bool()> in_background, std::function<void()> on_outbox)
    : in_background_(std::move(in_background)), on_outbox_(std::move(on_outbox)) {
  // The state folder's file is small; the window state's reader refuses anything else there.
  if (std::optional<std::string> text = read_window_state_file(background_settings_file())) {
    settings_ = parse_background_settings(*text);
  }
}

Background::Commands Background::commands() {
  Commands made;
  made.settings = [this](const json&, const Reply& reply) { reply(CommandOutcome::success(to_json(settings_))); };
  made.change_settings = [this](const json& args, const Reply& reply) {
    auto keep = args.find("keepReceivingAlerts"), start = args.find("startAtLogin");
    // Both keys are required; a partial change is refused rather than merged with the current
    // choices.
    if (!args.is_object() || keep == args.end() || start == args.end() || !keep->is_boolean() || !start->is_boolean()) {
      reply(CommandOutcome::failure("set_background_settings takes keepReceivingAlerts and startAtLogin, both booleans"));
      return;
    }
    std::string error;
    // change() settles the request, so the reply can differ from it: {keep false, start true} is
    // kept and answered as {false, false}.
    if (!change({keep->get<bool>(), start->get<bool>()}, error)) {
      reply(CommandOutcome::failure(error));
      return;
    }
    reply(CommandOutcome::success(to_json(settings_)));
  };
  made.in_background = [this](const json&, const Reply& reply) { reply(CommandOutcome::success(in_background_())); };
  made.outbox_waiting = [this](const json& args, const Reply& reply) {
    auto waiting = args.find("waiting"), attention = args.find("attention");
    // is_number_unsigned holds only for non-negative integers, so a negative or fractional count
    // is refused.
    if (!args.is_object() || waiting == args.end() || attention == args.end() || !waiting->is_number_unsigned() ||
        !attention->is_boolean()) {
      reply(CommandOutcome::failure("outbox_waiting takes waiting, a count, and attention, a boolean"));
      return;
    }
    waiting_ = waiting->get<std::size_t>();
    attention_ = attention->get<bool>();
    reply(CommandOutcome::success());
    // The callback runs after the reply, with waiting_ and attention_ already updated for it to
    // read.
    on_outbox_();
  };
  return made;
}

bool Background::change(BackgroundSettings wanted, std::string& error) {
  // The request is settled before any write, so the entry, the file and settings_ all agree.
  wanted = settled(wanted);
  const bool entry_written = wanted.start_at_login
                                 ? write_file(autostart_entry_file(), autostart_entry(own_executable()), 0755, error)
                                 : remove_file(autostart_entry_file(), error);
  // With the short-circuit, the settings file is written only after the entry step succeeded, and
  // error keeps the first failure's description.
  if (!entry_written || !write_file(background_settings_file(), format_background_settings(wanted), 0700, error)) {
    // As it was: the entry follows the choices still in force.
    std::string ignored;
    // The rollback's own failure goes into a separate string, so error still describes the failure
    // that caused the rollback.
    if (settings_.start_at_login) write_file(autostart_entry_file(), autostart_entry(own_executable()), 0755, ignored);
    else remove_file(autostart_entry_file(), ignored);
    return false;
  }
  settings_ = wanted;
  return true;
}

std::string background_settings_file() {
  // For example, <state dir>/<identifier>/background.json, with the state dir taken from
  // g_get_user_state_dir.
  g_autofree gchar* path = g_build_filename(g_get_user_state_dir(), std::string(kHostConfig.identifier).c_str(),
                                            std::string(kBackgroundSettingsFile).c_str(), nullptr);
  return path;
}

std::string autostart_entry_file() {
  g_autofree gchar* path = g_build_filename(g_get_user_config_dir(), "autostart", autostart_file_name().c_str(), nullptr);
  return path;
}

}  // namespace velmora
