#include "notifications.hpp"

#include <gio/gio.h>

#include <utility>

namespace velmora {
namespace {

constexpr int kNotifyTimeoutMs = 5000;

struct PendingNotification {
  std::string summary;
  std::string body;
};

// The application and icon name the desktop shows: the executable's file name.
const std::string& executable_name() {
  static const std::string name = [] {
    gchar* target = g_file_read_link("/proc/self/exe", nullptr);
    std::string result;
    if (target != nullptr) {
      gchar* base = g_path_get_basename(target);
      result = base;
      g_free(base);
      g_free(target);
    } else if (const char* prgname = g_get_prgname()) {
      result = prgname;
    }
    return result;
  }();
  return name;
}

void notify_in_worker(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  const auto* pending = static_cast<const PendingNotification*>(task_data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus != nullptr) {
    const std::string& app = executable_name();
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susssasa{sv}i)", app.c_str(), 0u, app.c_str(), pending->summary.c_str(),
                      pending->body.c_str(), nullptr, nullptr, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kNotifyTimeoutMs, nullptr, &error);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
  }
  if (error != nullptr) {
    // The page has its answer already; a desktop without a notification server only loses the popup.
    g_message("desktop notification not shown: %s", error->message);
    g_error_free(error);
  }
  g_task_return_boolean(task, TRUE);
}

std::string text_member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

void send_desktop_notification(std::string summary, std::string body) {
  GTask* task = g_task_new(nullptr, nullptr, nullptr, nullptr);
  g_task_set_task_data(task, new PendingNotification{std::move(summary), std::move(body)},
                       [](gpointer p) { delete static_cast<PendingNotification*>(p); });
  g_task_run_in_thread(task, notify_in_worker);
  g_object_unref(task);
}

void register_notification_service(CommandRouter& router) {
  router.add_service_command("notification", "is_permission_granted",
                             [](const nlohmann::json&, const Reply& reply) { reply(CommandOutcome::success(true)); });
  router.add_service_command("notification", "request_permission", [](const nlohmann::json&, const Reply& reply) {
    reply(CommandOutcome::success("granted"));
  });
  router.add_service_command("notification", "notify", [](const nlohmann::json& args, const Reply& reply) {
    auto options = args.is_object() ? args.find("options") : args.end();
    if (!args.is_object() || options == args.end() || !options->is_object()) {
      reply(CommandOutcome::failure("invalid args `options` for command `notify`: expected an object with a title"));
      return;
    }
    send_desktop_notification(text_member(*options, "title"), text_member(*options, "body"));
    reply(CommandOutcome::success());
  });
}

}  // namespace velmora
