#include "dialogs.hpp"

#include <memory>
#include <string>

#include "config.hpp"

namespace velmora {
namespace {

void on_response(GtkDialog* dialog, gint response, gpointer user_data) {
  std::unique_ptr<Reply> reply(static_cast<Reply*>(user_data));
  (*reply)(CommandOutcome::success(response == GTK_RESPONSE_OK ? "Ok" : "Cancel"));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void register_dialog_service(CommandRouter& router, std::function<GtkWindow*()> parent) {
  router.add_service_command("dialog", "message", [parent = std::move(parent)](const nlohmann::json& args,
                                                                               const Reply& reply) {
    StringArgument message = string_argument(args, "message", "message");
    if (!message.value) {
      reply(CommandOutcome::failure(message.error));
      return;
    }
    GtkButtonsType buttons = GTK_BUTTONS_OK;
    auto kind = args.find("buttons");
    if (kind != args.end() && !kind->is_null()) {
      if (*kind == "OkCancel") {
        buttons = GTK_BUTTONS_OK_CANCEL;
      } else if (*kind != "Ok") {
        reply(CommandOutcome::failure("invalid args `buttons` for command `message`: expected \"OkCancel\" or \"Ok\""));
        return;
      }
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent ? parent() : nullptr,
                                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_INFO, buttons, "%s", message.value->c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(kHostConfig.product_name).c_str());
    // The answer is sent when the user closes the dialog; the main loop keeps serving meanwhile.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Reply(reply));
    gtk_widget_show(dialog);
  });
}

}  // namespace velmora
