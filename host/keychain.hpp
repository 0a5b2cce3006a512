// The credential commands `keychain_set`, `keychain_get` and `keychain_delete`:
// one secret text per account, kept in the desktop's Secret Service under the
// application's identifier, so that a later run finds what an earlier one stored.
#pragma once

#include "bridge.hpp"

namespace velmora {

void register_keychain_commands(CommandRouter& router);

}  // namespace velmora
