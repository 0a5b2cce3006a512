// Reading and driving the page from outside through AT-SPI, as a screen reader does.
#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <string>

// libatspi declares no cleanup functions of its own; its interfaces are references to the object.
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiAccessible, g_object_unref)
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiText, g_object_unref)
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiStateSet, g_object_unref)
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiAction, g_object_unref)
G_DEFINE_AUTOPTR_CLEANUP_FUNC(AtspiComponent, g_object_unref)

namespace velmora::testing {

// The application named `name` on the accessibility bus, or null.
inline AtspiAccessible* application_named(const char* name) {
  g_autoptr(AtspiAccessible) desktop = atspi_get_desktop(0);
  const gint count = atspi_accessible_get_child_count(desktop, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    g_autofree gchar* app_name = app ? atspi_accessible_get_name(app, nullptr) : nullptr;
    if (g_strcmp0(app_name, name) == 0) return static_cast<AtspiAccessible*>(g_steal_pointer(&app));
  }
  return nullptr;
}

inline std::string name_of(AtspiAccessible* node) {
  g_autofree gchar* name = atspi_accessible_get_name(node, nullptr);
  return name ? name : "";
}

// The node's own text (a paragraph's words), empty for a node without text.
inline std::string text_of(AtspiAccessible* node) {
  g_autoptr(AtspiText) text = atspi_accessible_get_text_iface(node);
  if (text == nullptr) return "";
  g_autofree gchar* all = atspi_text_get_text(text, 0, -1, nullptr);
  return all ? all : "";
}

inline bool has_state(AtspiAccessible* node, AtspiStateType state) {
  g_autoptr(AtspiStateSet) set = atspi_accessible_get_state_set(node);
  return set != nullptr && atspi_state_set_contains(set, state);
}

// An object attribute the engine exposes (`current` for aria-current, `level` for a heading), or "".
inline std::string attribute_of(AtspiAccessible* node, const char* key) {
  GHashTable* attributes = atspi_accessible_get_attributes(node, nullptr);
  if (attributes == nullptr) return "";
  const char* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
  std::string result = value ? value : "";
  g_hash_table_unref(attributes);
  return result;
}

// The first node under `node`, depth first, for which `match` holds (a new reference), or null.
inline AtspiAccessible* find_node(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& match, int depth = 0) {
  if (node == nullptr || depth > 80) return nullptr;
  if (match(node)) return static_cast<AtspiAccessible*>(g_object_ref(node));
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
    if (AtspiAccessible* found = find_node(child, match, depth + 1)) return found;
  }
  return nullptr;
}

// Every node under `node` for which `match` holds, depth first.
inline void each_node(AtspiAccessible* node, const std::function<void(AtspiAccessible*)>& visit, int depth = 0) {
  if (node == nullptr || depth > 80) return;
  visit(node);
  const gint count = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < count; ++i) {
    g_autoptr(AtspiAccessible) child = atspi_accessible_get_child_at_index(node, i, nullptr);
    each_node(child, visit, depth + 1);
  }
}

inline std::function<bool(AtspiAccessible*)> role_named(AtspiRole role, const std::string& name) {
  return [role, name](AtspiAccessible* node) { return atspi_accessible_get_role(node, nullptr) == role && name_of(node) == name; };
}

}  // namespace velmora::testing
