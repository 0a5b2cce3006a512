// The notification service: the page's Notification interface ends here, and
// each notification goes to the desktop's notification server over D-Bus.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/bridge.hpp"

namespace velmora {

// The page's own number for one of its Notification objects.
using PageNotificationRef = std::uint64_t;

// The handlers of "plugin:notification|is_permission_granted", "|request_permission"
// and "|notify", and the end of the page's document.
struct NotificationService {
  CommandHandler is_permission_granted, request_permission, notify;
  std::function<void()> end_document;
};

// Starts the service. `notify` answers at once; the notifications
// then go out one call at a time, in order, without blocking the main loop.
// `on_click` is called when the user clicks (the server's default action) a
// notification that the host sent, with the activation token the server sent
// for it (empty without one) and the page's object when it belongs to the
// current document; `on_drop` when one of the current document's objects is
// dropped unshown. `end_document` ends the current document (a new main
// document, or its web process ended): the page numbers its objects anew in
// each document, so the earlier ones are never reached again.
NotificationService notification_service(
    std::function<void(std::optional<PageNotificationRef>, const std::string&)> on_click,
    std::function<void(PageNotificationRef)> on_drop);

// Brings the window to the front, with the activation token when there is one,
// and fires `click` on the page's Notification object, when there is one.
void deliver_notification_click(GtkWindow* window, WebKitWebView* view, std::optional<PageNotificationRef> ref,
                                const std::string& activation_token);

// Fires `error` on the page's Notification object.
void deliver_notification_error(WebKitWebView* view, PageNotificationRef ref);

// A server that has not answered a call for this long is slow: only then do the waiting
// notifications have bounds, so a server that answers keeps up with any burst.
inline constexpr unsigned kSlowNotificationServerMs = 1000;
// The bounds then, for plain ones and for grave ones (requireInteraction), which are never
// dropped but summed up (see core/notification_backlog.hpp).
inline constexpr std::size_t kMaxWaitingPlainNotifications = 32;
inline constexpr std::size_t kMaxWaitingGraveNotifications = 32;

}  // namespace velmora
