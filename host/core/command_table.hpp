// Every command the page may invoke, each with its grant: the one list to
// extend when the host learns a command. The router answers nothing outside it,
// and a handler is registered against an entry of it, so no command can exist
// without a grant.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "config.hpp"

namespace velmora {

// The grant of application commands: open to the page of every window of the host.
inline constexpr std::string_view kEveryWindow = "*";

struct CommandEntry {
  // As the page invokes it: lower snake case for an application command,
  // "plugin:" + service + "|" + command for a service command.
  std::string_view name;
  // The label of the window whose page may call it, or kEveryWindow.
  std::string_view granted_to;

  constexpr bool operator==(const CommandEntry&) const = default;
};

inline constexpr std::string_view kServiceCommandPrefix = "plugin:";

namespace commands {
inline constexpr std::string_view kMainWindow = kHostConfig.window.label;

inline constexpr CommandEntry kKeychainSet{"keychain_set", kEveryWindow};
inline constexpr CommandEntry kKeychainGet{"keychain_get", kEveryWindow};
inline constexpr CommandEntry kKeychainDelete{"keychain_delete", kEveryWindow};
inline constexpr CommandEntry kNotificationIsPermissionGranted{"plugin:notification|is_permission_granted",
                                                               kMainWindow};
inline constexpr CommandEntry kNotificationRequestPermission{"plugin:notification|request_permission", kMainWindow};
inline constexpr CommandEntry kNotificationNotify{"plugin:notification|notify", kMainWindow};
inline constexpr CommandEntry kDialogMessage{"plugin:dialog|message", kMainWindow};
// The language the page speaks, for the host's own texts (dialog buttons, notification action, crash panel).
inline constexpr CommandEntry kSetLanguage{"set_language", kMainWindow};
// Background mode: the two choices about a closed window, whether the page runs without its
// window now, and how many reports wait in the page's outbox (the host keeps them from a close).
inline constexpr CommandEntry kBackgroundSettings{"background_settings", kMainWindow};
inline constexpr CommandEntry kSetBackgroundSettings{"set_background_settings", kMainWindow};
inline constexpr CommandEntry kInBackground{"in_background", kMainWindow};
inline constexpr CommandEntry kOutboxWaiting{"outbox_waiting", kMainWindow};
}  // namespace commands

inline constexpr std::array kCommandTable{
    commands::kKeychainSet,
    commands::kKeychainGet,
    commands::kKeychainDelete,
    commands::kNotificationIsPermissionGranted,
    commands::kNotificationRequestPermission,
    commands::kNotificationNotify,
    commands::kDialogMessage,
    commands::kSetLanguage,
    commands::kBackgroundSettings,
    commands::kSetBackgroundSettings,
    commands::kInBackground,
    commands::kOutboxWaiting,
};

// Every entry has a name and a grant, and no name is listed twice.
constexpr bool is_sound_command_table(std::span<const CommandEntry> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].name.empty() || table[i].granted_to.empty()) return false;
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (table[i].name == table[j].name) return false;
    }
  }
  return true;
}
static_assert(is_sound_command_table(kCommandTable));

}  // namespace velmora
