/*
 * Builds a centred vertical box holding a bold, enlarged title, a wrapped and centred text, and a
 * highlighted button whose click calls the given callback. The three texts come from host_texts().
 * They are set once while building, and again each time the panel is mapped. A heap PanelTexts is
 * shared with the "map" handler and deleted when that handler is disconnected.
 */
#include "crash_panel.hpp"

#include "desktop_language.hpp"

namespace velmora {
namespace {

struct PanelTexts {
  GtkLabel* title;
  GtkLabel* text;
  GtkButton* button;
};

// Worded as it is shown, not as it was built: the page may have said its language since.
void speak(GtkWidget*, gpointer data) {
  const auto* panel = static_cast<const PanelTexts*>(data);
  gtk_label_set_text(panel->title, host_texts().crash_title);
  gtk_label_set_text(panel->text, host_texts().crash_text);
  gtk_button_set_label(panel->button, host_texts().try_again);
}

}  // namespace

GtkWidget* crash_panel_new(GCallback on_try_again, gpointer instance) {
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(panel, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(panel, GTK_ALIGN_CENTER);

  GtkWidget* title = gtk_label_new(nullptr);
  // g_autoptr drops this reference at the end of the scope; the label holds its own reference to
  // the list it is given.
  g_autoptr(PangoAttrList) bold = pango_attr_list_new();
  pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
  pango_attr_list_insert(bold, pango_attr_scale_new(1.4));
  gtk_label_set_attributes(GTK_LABEL(title), bold);

  GtkWidget* text = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 60);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);

  GtkWidget* button = gtk_button_new();
  gtk_widget_set_halign(button, GTK_ALIGN_CENTER);
  gtk_style_context_add_class(gtk_widget_get_style_context(button), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  // Swapped, so the callback receives `instance` as its first argument instead of the button.
  g_signal_connect_swapped(button, "clicked", on_try_again, instance);

  gtk_container_add(GTK_CONTAINER(panel), title);
  gtk_container_add(GTK_CONTAINER(panel), text);
  gtk_container_add(GTK_CONTAINER(panel), button);
  auto* texts = new PanelTexts{GTK_LABEL(title), GTK_LABEL(text), GTK_BUTTON(button)};
  speak(panel, texts);
  // The destroy notify frees the PanelTexts once the handler goes, which at the latest is when the
  // panel itself is finalized.
  g_signal_connect_data(panel, "map", G_CALLBACK(speak), texts,
                        [](gpointer data, GClosure*) { delete static_cast<PanelTexts*>(data); }, GConnectFlags(0));
  return panel;
}

}  // namespace velmora
