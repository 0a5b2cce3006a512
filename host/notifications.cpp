#include "notifications.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/config.hpp"
#include "core/notification_backlog.hpp"
#include "core/ordered_queue.hpp"
#include "desktop_language.hpp"

namespace velmora {
namespace {

constexpr int kNotifyTimeoutMs = 5000;
// Server ids remembered for clicks and tags; older ones are forgotten first.
constexpr std::size_t kRememberedNotifications = 256;
// Defined by the notification script: fires `click` on the page's object.
constexpr const char* kClickFunction = "__VELMORA_NOTIFICATION_CLICK__";
// Fires `error` on the page's object of a notification that was dropped.
constexpr const char* kErrorFunction = "__VELMORA_NOTIFICATION_ERROR__";

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";

// The server id of a notification the host sent: its page object, if any, and the document that made it.
struct Sent {
  std::optional<PageNotificationRef> ref;
  std::uint64_t document = 0;
};

// A server that reads bodies as markup shows the text as the page gave it only with these three escaped.
std::string escape_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// `summary` is the notification's own, or the text of a summary of grave ones.
GVariant* notify_parameters(const PendingNotification& notification, const std::string& summary, guint32 replaces,
                            bool body_markup) {
  // The executable's fixed name, also the icon's: the running file may be gone, replaced by an upgrade.
  const std::string app(kHostConfig.package_name);
  const std::string desktop_entry(kHostConfig.identifier);
  // A click on the notification itself is the "default" action; its button speaks the app's language.
  const gchar* actions[] = {"default", host_texts().open, nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(desktop_entry.c_str()));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(notification.grave ? 2 : 1));
  if (notification.grave) {
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("dialog-warning"));
  }
  // 0: the notification stays until the user acts; -1: the server decides.
  const gint32 expire = notification.grave ? 0 : -1;
  const std::string body = body_markup ? escape_markup(notification.body) : notification.body;
  return g_variant_new("(susss^as@a{sv}i)", app.c_str(), replaces, app.c_str(), summary.c_str(),
                       body.c_str(), actions, g_variant_builder_end(&hints), expire);
}

// Sends the page's notifications to org.freedesktop.Notifications, one call
// at a time so that they arrive in the order the page made them (and a tag's
// id is known before the next notification with that tag replaces it).
class NotificationSender : public std::enable_shared_from_this<NotificationSender> {
 public:
  NotificationSender(std::function<void(std::optional<PageNotificationRef>, const std::string&)> on_click,
                     std::function<void(PageNotificationRef)> on_drop)
      : on_click_(std::move(on_click)), on_drop_(std::move(on_drop)) {}
  ~NotificationSender() {
    g_clear_handle_id(&slow_timer_, g_source_remove);
    if (bus_ != nullptr && subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_ != nullptr && owner_subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, owner_subscription_);
    g_clear_object(&bus_);
  }

  void send(PendingNotification notification) {
    notification.document = document_;
    queue_.push(std::move(notification));
    if (slow_) bound_waiting();
  }

  // The page's objects of the document that ended are never reached again; their notifications stay.
  void end_document() { ++document_; }

 private:
  // Keeps the sender alive while a call it started is in flight.
  using Hold = std::shared_ptr<NotificationSender>;
  struct InFlight {
    Hold sender;
    PendingNotification notification;
  };

  // The bus and the server's abilities are found first, each in a turn of its own.
  void turn() {
    slow_timer_ = g_timeout_add(kSlowNotificationServerMs, G_SOURCE_FUNC(on_slow), this);
    if (bus_ == nullptr) {
      g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Hold(shared_from_this()));
      return;
    }
    if (!capabilities_known_) {
      g_dbus_connection_call(bus_, kBusName, kObjectPath, kBusName, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                             G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, on_capabilities,
                             new Hold(shared_from_this()));
      return;
    }
    auto call = std::make_unique<InFlight>(InFlight{shared_from_this(), queue_.take()});
    PendingNotification& notification = call->notification;
    guint32 replaces = 0;
    std::string summary = notification.summary;
    if (notification.summed != 0) {
      // One summary on the desktop at a time: a new one replaces it and counts what it counted.
      replaces = summary_id_;
      notification.summed += summary_count_;
      summary = more_urgent_alerts(host_texts(), notification.summed);
    } else if (auto same_tag = tag_ids_.find(notification.tag);
               !notification.tag.empty() && same_tag != tag_ids_.end()) {
      replaces = same_tag->second;
    }
    GVariant* parameters = notify_parameters(notification, summary, replaces, body_markup_);
    g_dbus_connection_call(bus_, kBusName, kObjectPath, kBusName, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, on_sent, call.release());
  }

  // The server has sat on a call for a while: from now until the queue is empty, the waiting
  // notifications keep their bounds. A dropped object hears of it through its `error` event.
  static gboolean on_slow(NotificationSender* self) {
    self->slow_timer_ = 0;
    self->slow_ = true;
    self->bound_waiting();
    return G_SOURCE_REMOVE;
  }

  void bound_waiting() {
    std::vector<PendingNotification> dropped =
        bound_backlog(queue_.waiting(), {kMaxWaitingPlainNotifications, kMaxWaitingGraveNotifications});
    if (dropped.empty()) return;
    if (dropped_ == 0) g_message("the notification server is slow; dropping the oldest waiting plain notifications");
    dropped_ += dropped.size();
    for (const PendingNotification& one : dropped) {
      if (one.ref && one.document == document_ && on_drop_) on_drop_(*one.ref);
    }
  }

  // Ends the turn that is running, the next one starts anew.
  void end_turn() {
    g_clear_handle_id(&slow_timer_, g_source_remove);
    if (queue_.waiting().empty()) {
      slow_ = false;
      dropped_ = 0;
    }
    queue_.done();
  }

  // Another server (or the same one started again) numbers its notifications anew: the ids of
  // the last one would match other applications' notifications, and its abilities may differ.
  void forget_server() {
    sent_.clear();
    tag_ids_.clear();
    summary_id_ = 0;
    summary_count_ = 0;
    capabilities_known_ = false;
    body_markup_ = false;
  }

  void remember(guint32 id, const PendingNotification& notification) {
    sent_[id] = Sent{notification.ref, notification.document};
    if (!notification.tag.empty()) tag_ids_[notification.tag] = id;
    if (notification.summed != 0) {
      summary_id_ = id;
      summary_count_ = notification.summed;
    }
    while (sent_.size() > kRememberedNotifications) sent_.erase(sent_.begin());
    while (tag_ids_.size() > kRememberedNotifications) tag_ids_.erase(tag_ids_.begin());
  }

  void forget(guint32 id) {
    sent_.erase(id);
    if (id == summary_id_) {
      summary_id_ = 0;
      summary_count_ = 0;
    }
    std::erase_if(tag_ids_, [id](const auto& entry) { return entry.second == id; });
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
    NotificationSender& self = **hold;
    g_autoptr(GError) error = nullptr;
    self.bus_ = g_bus_get_finish(result, &error);
    if (self.bus_ == nullptr) {
      // No session bus: the page has its answers already and only loses the popups.
      g_message("desktop notifications not shown: %s", error->message);
      self.queue_.waiting().clear();
      self.end_turn();
      return;
    }
    self.subscription_ = g_dbus_connection_signal_subscribe(
        self.bus_, kBusName, kBusName, nullptr, kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
        new std::weak_ptr<NotificationSender>(self.weak_from_this()),
        [](gpointer weak) { delete static_cast<std::weak_ptr<NotificationSender>*>(weak); });
    self.owner_subscription_ = g_dbus_connection_signal_subscribe(
        self.bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kBusName, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
          if (Hold self = static_cast<std::weak_ptr<NotificationSender>*>(data)->lock()) self->forget_server();
        },
        new std::weak_ptr<NotificationSender>(self.weak_from_this()),
        [](gpointer weak) { delete static_cast<std::weak_ptr<NotificationSender>*>(weak); });
    self.end_turn();
  }

  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
    NotificationSender& self = **hold;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    self.body_markup_ = false;
    if (reply != nullptr) {
      g_autofree const gchar** capabilities = nullptr;
      g_variant_get(reply, "(^a&s)", &capabilities);
      for (const gchar** capability = capabilities; capability != nullptr && *capability != nullptr; ++capability) {
        if (g_strcmp0(*capability, "body-markup") == 0) self.body_markup_ = true;
      }
    }
    // Without an answer the server is taken to show plain text; Notify will say whether it is there.
    self.capabilities_known_ = true;
    self.end_turn();
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<InFlight> call(static_cast<InFlight*>(data));
    NotificationSender& self = *call->sender;
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr) {
      guint32 id = 0;
      g_variant_get(reply, "(u)", &id);
      self.remember(id, call->notification);
    } else {
      // The page has its answer already; a desktop without a notification server only loses the popup.
      g_message("desktop notification not shown: %s", error->message);
    }
    self.end_turn();
  }

  static void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                        GVariant* parameters, gpointer data) {
    Hold self = static_cast<std::weak_ptr<NotificationSender>*>(data)->lock();
    if (!self) return;
    guint32 id = 0;
    if (g_strcmp0(signal, "ActivationToken") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      // Sent just before ActionInvoked: the compositor's leave to bring the window forward.
      const gchar* token = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &token);
      if (self->sent_.contains(id)) self->activation_token_ = {id, token};
    } else if (g_strcmp0(signal, "ActionInvoked") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      auto clicked = self->sent_.find(id);
      std::string token = self->activation_token_.first == id ? std::move(self->activation_token_.second) : "";
      self->activation_token_ = {};
      if (g_strcmp0(action, "default") != 0 || clicked == self->sent_.end()) return;
      // An object of an earlier document is gone: its click only brings the window forward.
      const Sent sent = clicked->second;
      if (id == self->summary_id_) self->forget(id);
      std::optional<PageNotificationRef> ref = sent.document == self->document_ ? sent.ref : std::nullopt;
      if (self->on_click_) self->on_click_(ref, token);
    } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      g_variant_get(parameters, "(uu)", &id, nullptr);
      self->forget(id);
    }
  }

  std::function<void(std::optional<PageNotificationRef>, const std::string&)> on_click_;
  std::function<void(PageNotificationRef)> on_drop_;
  std::pair<guint32, std::string> activation_token_;  // the server id it came with, and the token
  std::map<guint32, Sent> sent_;                      // server id -> what the host sent
  std::map<std::string, guint32> tag_ids_;            // tag -> server id of its latest notification
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  guint owner_subscription_ = 0;
  bool capabilities_known_ = false;
  bool body_markup_ = false;  // the server reads bodies as markup
  std::size_t dropped_ = 0;
  std::uint64_t document_ = 0;  // the page's current document, counted from the first
  guint slow_timer_ = 0;        // runs while a turn waits for the server
  bool slow_ = false;           // a turn waited long: the waiting ones have bounds until none waits
  guint32 summary_id_ = 0;      // the server id of the summary of grave ones on the desktop, if any
  std::size_t summary_count_ = 0;  // how many it counts
  // One turn at a time: the bus lookup, the capabilities or one Notify call is in flight.
  OrderedQueue<PendingNotification> queue_{[this] { turn(); }};
};

std::string text_member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

NotificationService notification_service(
    std::function<void(std::optional<PageNotificationRef>, const std::string&)> on_click,
    std::function<void(PageNotificationRef)> on_drop) {
  auto sender = std::make_shared<NotificationSender>(std::move(on_click), std::move(on_drop));
  NotificationService service;
  service.is_permission_granted = [](const nlohmann::json&, const Reply& reply) {
    reply(CommandOutcome::success(true));
  };
  service.request_permission = [](const nlohmann::json&, const Reply& reply) {
    reply(CommandOutcome::success("granted"));
  };
  service.notify = [sender](const nlohmann::json& args, const Reply& reply) {
    auto options = args.is_object() ? args.find("options") : args.end();
    if (!args.is_object() || options == args.end() || !options->is_object()) {
      reply(CommandOutcome::failure("invalid args `options` for command `notify`: expected an object with a title"));
      return;
    }
    PendingNotification notification;
    notification.summary = text_member(*options, "title");
    notification.body = text_member(*options, "body");
    notification.tag = text_member(*options, "tag");
    auto require = options->find("requireInteraction");
    notification.grave = require != options->end() && require->is_boolean() && require->get<bool>();
    // The page's number for the object; without one the notification simply has no click event.
    auto ref = args.find("ref");
    if (ref != args.end() && ref->is_number_unsigned()) notification.ref = ref->get<PageNotificationRef>();
    sender->send(std::move(notification));
    reply(CommandOutcome::success());
  };
  service.end_document = [sender] { sender->end_document(); };
  return service;
}

void deliver_notification_error(WebKitWebView* view, PageNotificationRef ref) {
  const std::string script = std::string("window.") + kErrorFunction + " && window." + kErrorFunction + "(" +
                             std::to_string(ref) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void deliver_notification_click(GtkWindow* window, WebKitWebView* view, std::optional<PageNotificationRef> ref,
                                const std::string& activation_token) {
  // On Wayland the compositor raises a window only with a token (GTK hands it to xdg-activation);
  // on X11 the same call carries the click's time.
  if (!activation_token.empty()) gtk_window_set_startup_id(window, activation_token.c_str());
  gtk_window_present(window);
  if (!ref) return;
  const std::string script = std::string("window.") + kClickFunction + " && window." + kClickFunction + "(" +
                             std::to_string(*ref) + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace velmora
