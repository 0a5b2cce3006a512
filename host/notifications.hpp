// The notification service: the page's Notification interface ends here, and
// each notification goes to the desktop's notification server over D-Bus.
#pragma once

#include <cstddef>

#include "bridge.hpp"

namespace velmora {

// Registers "plugin:notification|is_permission_granted", "|request_permission"
// and "|notify" on the router. `notify` answers at once; the notifications
// then go out one call at a time, in order, without blocking the main loop.
void register_notification_service(CommandRouter& router);

// Notifications waiting for the server beyond this many drop the oldest
// waiting one: a burst against a slow server costs bounded memory.
inline constexpr std::size_t kMaxWaitingNotifications = 32;

}  // namespace velmora
