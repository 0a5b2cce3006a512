// The notification service: the page's Notification interface ends here, and
// each notification goes to the desktop's notification server from a worker.
#pragma once

#include <string>

#include "bridge.hpp"

namespace velmora {

// Registers "plugin:notification|is_permission_granted", "|request_permission"
// and "|notify" on the router.
void register_notification_service(CommandRouter& router);

// Hands one notification to org.freedesktop.Notifications on the session bus in
// the background; returns at once and never reports a failure.
void send_desktop_notification(std::string summary, std::string body);

}  // namespace velmora
