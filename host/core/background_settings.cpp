/*
 * Turns the two background choices into their JSON record and back, keeps them settled, and writes
 * the text of the XDG autostart entry. parse_background_settings gives both off for anything but
 * an object holding two booleans, and settles its result. autostart_entry writes the Exec line
 * through exec_argument, which quotes the executable when the path needs it.
 */
#include "background_settings.hpp"

#include <nlohmann/json.hpp>

#include "config.hpp"

namespace velmora {
namespace {

constexpr const char* kKeep = "keepReceivingAlerts";
constexpr const char* kStart = "startAtLogin";

// A value of an Exec key: quoted, with the characters the desktop entry format reserves escaped.
std::string exec_argument(std::string_view word) {
  // An empty word is never plain, so it becomes "".
  bool plain = !word.empty();
  for (char c : word) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`%=").find(c) != std::string_view::npos) plain = false;
  }
  if (plain) return std::string(word);
  std::string quoted = "\"";
  for (char c : word) {
    // The entry format requires a backslash before these characters inside quotes, and its string
    // escaping then doubles that backslash, so two are written.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
    // % starts a field code in Exec, so a literal % is written as %%.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

BackgroundSettings settled(BackgroundSettings settings) {
  // For example, {keep false, start true} becomes {false, false}.
  settings.start_at_login = settings.start_at_login && settings.keep_receiving_alerts;
  return settings;
}

BackgroundSettings parse_background_settings(std::string_view text) {
  // Parsing without exceptions gives a discarded value on malformed text instead of throwing.
  nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return {};
  auto keep = record.find(kKeep), start = record.find(kStart);
  // Extra keys are ignored; a missing or non-boolean key gives both off.
  if (keep == record.end() || start == record.end() || !keep->is_boolean() || !start->is_boolean()) return {};
  return settled({keep->get<bool>(), start->get<bool>()});
}

std::string format_background_settings(const BackgroundSettings& settings) {
  // The output is compact, with a trailing newline, for example
  // {"keepReceivingAlerts":true,"startAtLogin":false}.
  return nlohmann::json{{kKeep, settings.keep_receiving_alerts}, {kStart, settings.start_at_login}}.dump() + "\n";
}

std::string autostart_file_name() { return std::string(kHostConfig.identifier) + ".desktop"; }

std::string autostart_entry(std::string_view executable) {
  const std::string identifier(kHostConfig.identifier);
  // NoDisplay keeps the entry out of menus, and Exec passes kBackgroundArgument, so a login start
  // runs without the window.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=" + std::string(kHostConfig.product_name) + "\n"
         "Comment=Receives alerts in the background\n"
         "Comment[sw]=Hupokea tahadhari chinichini\n"
         "Exec=" + exec_argument(executable) + " " + std::string(kBackgroundArgument) + "\n"
         "Icon=" + identifier + "\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace velmora
