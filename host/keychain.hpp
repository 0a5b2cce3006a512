// The credential commands `keychain_set`, `keychain_get` and `keychain_delete`:
// one secret text per account, kept in the desktop's Secret Service under the
// application's identifier, so that a later run finds what an earlier one stored.
#pragma once

#include "core/bridge.hpp"

namespace velmora {

struct KeychainCommands {
  CommandHandler set, get, remove;
};

// The three commands' handlers, answered in order one at a time. Also starts opening the Secret
// Service connection, so that the first command need not wait for it.
KeychainCommands keychain_commands();

}  // namespace velmora
