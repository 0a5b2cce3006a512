// The two choices about a closed window, kept by the host in its state folder
// beside the window's size so that a start from the autostart entry knows them
// before the page runs: the record, its text, and the autostart entry's text.
// No toolkit.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

struct BackgroundSettings {
  // Closing the window hides it; the process and the live channel keep running.
  bool keep_receiving_alerts = false;
  // An autostart entry starts the app in the background at login; only with the choice above.
  bool start_at_login = false;

  bool operator==(const BackgroundSettings&) const = default;
};

// The settings as they may stand: starting at login without keeping alerts would start a
// process that ends at once, so it is off whenever keeping alerts is.
BackgroundSettings settled(BackgroundSettings settings);

// The settings a file holds, settled; anything unreadable or foreign gives both off.
BackgroundSettings parse_background_settings(std::string_view text);

std::string format_background_settings(const BackgroundSettings& settings);

// The file's name under the state directory: <identifier>/background.json.
inline constexpr std::string_view kBackgroundSettingsFile = "background.json";

// The argument that starts the app without its window, as only the autostart entry does.
inline constexpr std::string_view kBackgroundArgument = "--background";

// The autostart entry's file name under $XDG_CONFIG_HOME/autostart: the application id's.
std::string autostart_file_name();

// The text of the XDG autostart entry that starts `executable` (an absolute path) in the
// background, with the app's names in English and Kiswahili.
std::string autostart_entry(std::string_view executable);

}  // namespace velmora
