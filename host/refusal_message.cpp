/*
 * Shows a refused start to the user: report_refusal first prints the refusal's line on standard
 * error, then, only when the toolkit can start, builds the dialog with refusal_message_new and
 * blocks in the dialog's own loop until it is closed.
 */
#include "refusal_message.hpp"

#include <cstdio>

#include "desktop_language.hpp"

namespace velmora {

GtkWidget* refusal_message_new(const StartRefusal& refusal) {
  const HostTexts& texts = host_texts();
  const RefusalMessage message = refusal_message(refusal, texts);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                             message.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.text.c_str());
  // The toolkit's own labels are in English only; the button speaks the desktop's language.
  gtk_dialog_add_button(GTK_DIALOG(dialog), texts.ok, GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), message.title.c_str());
  return dialog;
}

void report_refusal(const StartRefusal& refusal) {
  std::fprintf(stderr, "%s\n", refusal_line(refusal).c_str());
  // gtk_init_check fails where no display can be opened, and then the line on standard error is
  // all there is.
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = refusal_message_new(refusal);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace velmora
