// The notification service: the page's Notification interface ends here, and
// each notification goes to the desktop's notification server over D-Bus.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/bridge.hpp"

namespace velmora {

// The page's own number for one of its Notification objects.
using PageNotificationRef = std::uint64_t;

// Registers "plugin:notification|is_permission_granted", "|request_permission"
// and "|notify" on the router. `notify` answers at once; the notifications
// then go out one call at a time, in order, without blocking the main loop.
// `on_click` is called when the user clicks (the server's default action) a
// notification that the page made, with the activation token the server sent
// for it (empty without one); `on_drop` when one is dropped unshown.
void register_notification_service(CommandRouter& router,
                                   std::function<void(PageNotificationRef, const std::string&)> on_click,
                                   std::function<void(PageNotificationRef)> on_drop);

// Brings the window to the front, with the activation token when there is one,
// and fires `click` on the page's Notification object.
void deliver_notification_click(GtkWindow* window, WebKitWebView* view, PageNotificationRef ref,
                                const std::string& activation_token);

// Fires `error` on the page's Notification object.
void deliver_notification_error(WebKitWebView* view, PageNotificationRef ref);

// Notifications waiting for the server beyond this many drop the oldest
// waiting one that did not ask to stay until the user acts (requireInteraction):
// a burst against a slow server costs bounded memory.
inline constexpr std::size_t kMaxWaitingNotifications = 32;

}  // namespace velmora
