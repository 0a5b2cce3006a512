/*
 * Sets up a shell script as the default handler for http and https links and reads back the links
 * it was given. The script appends its first argument, one per line, to a log in the runtime
 * directory; installing also deletes that log, so a later read sees only links opened since then.
 */
#include "browser_stub.hpp"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <glib/gstdio.h>
#include <sstream>

namespace velmora::testing {
namespace {

std::string log_path() { return std::string(g_get_user_runtime_dir()) + "/velmora-browser-stub.log"; }

void write(const std::string& path, const std::string& text) {
  gchar* dir = g_path_get_dirname(path.c_str());
  g_mkdir_with_parents(dir, 0700);
  g_free(dir);
  // The temporary stream truncates any existing file and closes at the end of this statement, so
  // the text is on disk before the chmod.
  std::ofstream(path) << text;
}

}  // namespace

void install_browser_stub() {
  const std::string data = g_get_user_data_dir();
  const std::string config = g_get_user_config_dir();
  const std::string script = data + "/velmora-test/browser-stub.sh";
  write(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_path() + "'\n");
  // Without the execute bit, the desktop entry's Exec line cannot run the script.
  g_chmod(script.c_str(), 0700);
  write(data + "/applications/velmora-browser-stub.desktop",
        "[Desktop Entry]\nType=Application\nName=Browser stub\nExec=" + script +
            " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n");
  write(config + "/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=velmora-browser-stub.desktop\n"
        "x-scheme-handler/https=velmora-browser-stub.desktop\n");
  std::remove(log_path().c_str());
}

std::vector<std::string> urls_opened_in_browser() {
  std::ifstream in(log_path());
  std::vector<std::string> urls;
  // If nothing was opened and no log exists, the read fails at once and the vector stays empty.
  for (std::string line; std::getline(in, line);) urls.push_back(line);
  return urls;
}

}  // namespace velmora::testing
