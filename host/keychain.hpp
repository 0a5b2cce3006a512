// The credential commands `keychain_set`, `keychain_get` and `keychain_delete`:
// one secret text per account, kept in the desktop's Secret Service under the
// application's identifier, so that a later run finds what an earlier one stored.
#pragma once

#include "core/bridge.hpp"

namespace velmora {

// Also starts opening the Secret Service connection, so that the first command need not wait for it.
void register_keychain_commands(CommandRouter& router);

}  // namespace velmora
