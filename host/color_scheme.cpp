/*
 * Follows the desktop's light or dark preference through the XDG settings portal. The session bus
 * is obtained asynchronously; then the code subscribes to SettingChanged and reads the current
 * value once. Both paths end in apply_scheme, which sets GTK's prefer-dark property. The
 * subscription comes before the read, so a change made while the read is pending is not missed.
 * Only the bus connection outlives the calls, and it is never released.
 */
#include "color_scheme.hpp"

#include <gtk/gtk.h>

namespace velmora {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// This bounds how long Read may wait before on_read gets an error and the default stays.
constexpr int kPortalTimeoutMs = 2000;

// The portal's value: 0 no preference, 1 prefer dark, 2 prefer light. Takes `value`.
void apply_scheme(GVariant* value) {
  g_autoptr(GVariant) scheme = value;
  // Nested variants are unwrapped to any depth, so a value boxed once or twice reaches the same
  // uint32 check.
  while (scheme != nullptr && g_variant_is_of_type(scheme, G_VARIANT_TYPE_VARIANT)) {
    g_autoptr(GVariant) outer = g_steal_pointer(&scheme);
    scheme = g_variant_get_variant(outer);
  }
  if (scheme != nullptr && g_variant_is_of_type(scheme, G_VARIANT_TYPE_UINT32)) {
    // Only 1 turns dark on; 0 and 2 both set it to false, so "no preference" gives light.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", g_variant_get_uint32(scheme) == 1,
                 nullptr);
  }
}

void on_read(GObject* source, GAsyncResult* result, gpointer) {
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) return;  // no portal: keep the toolkit's default
  GVariant* value = nullptr;
  // "(v)" yields a new reference, which apply_scheme takes and releases.
  g_variant_get(reply, "(v)", &value);
  apply_scheme(value);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer) {
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  g_autoptr(GVariant) value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  // The value is stolen so that apply_scheme owns it; changes to other settings are ignored.
  if (g_strcmp0(ns, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) apply_scheme(g_steal_pointer(&value));
}

void on_bus(GObject*, GAsyncResult* result, gpointer) {
  // Kept for the life of the process: the subscription lives on it.
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (bus == nullptr) return;
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, nullptr, nullptr);
  // NO_AUTO_START does not launch a portal that is not running; on_read then gets an error.
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, on_read, nullptr);
}

}  // namespace

// This returns at once, and the scheme is applied only when the main loop dispatches the
// callbacks.
void follow_desktop_color_scheme() { g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, nullptr); }

}  // namespace velmora
