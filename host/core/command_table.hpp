// Every command the page may invoke, each with its grant and its handler: the
// one list to extend when the host learns a command. The router is built from
// it, so no command can exist without a grant, and the host's set of handlers
// has one member per entry that cannot be left out, so no entry can exist
// without a handler: both are settled when the host is compiled.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge.hpp"
#include "config.hpp"

namespace velmora {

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

// A handler the host's set cannot be made without: it has no default, so a set that leaves one
// out does not compile (an empty one still makes the router throw).
struct RequiredHandler {
  RequiredHandler(CommandHandler given) : handler(std::move(given)) {}
  CommandHandler handler;
};

// The host's handler of each entry of the table, as the services give them.
struct CommandHandlers {
  RequiredHandler keychain_set, keychain_get, keychain_delete;
  RequiredHandler notification_is_permission_granted, notification_request_permission, notification_notify;
  RequiredHandler dialog_message;
  RequiredHandler set_language;
  RequiredHandler background_settings, set_background_settings, in_background, outbox_waiting;
};

// An entry of the table: the command, its grant, and which of the host's handlers answers it.
struct CommandTableEntry {
  CommandEntry command;
  RequiredHandler CommandHandlers::*handler;
};

inline constexpr std::array kCommandTable{
    CommandTableEntry{commands::kKeychainSet, &CommandHandlers::keychain_set},
    CommandTableEntry{commands::kKeychainGet, &CommandHandlers::keychain_get},
    CommandTableEntry{commands::kKeychainDelete, &CommandHandlers::keychain_delete},
    CommandTableEntry{commands::kNotificationIsPermissionGranted, &CommandHandlers::notification_is_permission_granted},
    CommandTableEntry{commands::kNotificationRequestPermission, &CommandHandlers::notification_request_permission},
    CommandTableEntry{commands::kNotificationNotify, &CommandHandlers::notification_notify},
    CommandTableEntry{commands::kDialogMessage, &CommandHandlers::dialog_message},
    CommandTableEntry{commands::kSetLanguage, &CommandHandlers::set_language},
    CommandTableEntry{commands::kBackgroundSettings, &CommandHandlers::background_settings},
    CommandTableEntry{commands::kSetBackgroundSettings, &CommandHandlers::set_background_settings},
    CommandTableEntry{commands::kInBackground, &CommandHandlers::in_background},
    CommandTableEntry{commands::kOutboxWaiting, &CommandHandlers::outbox_waiting},
};

// Every entry has a name, a grant and a handler, and no name or handler is listed twice.
constexpr bool is_sound_command_table(std::span<const CommandTableEntry> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].command.name.empty() || table[i].command.granted_to.empty() || table[i].handler == nullptr) {
      return false;
    }
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      if (table[i].command.name == table[j].command.name || table[i].handler == table[j].handler) return false;
    }
  }
  return true;
}
static_assert(is_sound_command_table(kCommandTable));
// Every handler of the set has its entry: the set holds nothing but one handler per entry.
static_assert(sizeof(CommandHandlers) == kCommandTable.size() * sizeof(RequiredHandler));

// The table's commands, each with the handler `handlers` gives it, for the host's router.
inline std::vector<Command> host_commands(CommandHandlers handlers) {
  std::vector<Command> table;
  table.reserve(kCommandTable.size());
  for (const CommandTableEntry& entry : kCommandTable) {
    table.push_back({entry.command, std::move((handlers.*entry.handler).handler)});
  }
  return table;
}

}  // namespace velmora
