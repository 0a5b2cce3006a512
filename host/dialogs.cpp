#include "dialogs.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/config.hpp"
#include "core/ordered_queue.hpp"
#include "desktop_language.hpp"

namespace velmora {
namespace {

struct MessageRequest {
  std::string message;
  GtkButtonsType buttons;
  Reply reply;
};

// Shows the page's message dialogs one at a time, in the order they were
// asked for: a flood of alerts opens one dialog after another, never a pile.
class DialogQueue : public std::enable_shared_from_this<DialogQueue> {
 public:
  explicit DialogQueue(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

  void submit(MessageRequest request) { requests_.push(std::move(request)); }

  // The document that asked is gone: its dialogs close, each answered "Cancel" (never an OK that
  // reaches no page), and the next document's own dialogs wait behind none of them.
  void end_document() {
    cancel_all();
    if (shown_ != nullptr) gtk_widget_destroy(shown_);
  }

 private:
  using Hold = std::shared_ptr<DialogQueue>;

  void turn() {
    current_ = requests_.take();
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    if (parent == nullptr) {
      answer("Cancel");  // no window to show it over any more
      requests_.done();
      return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_INFO,
        GTK_BUTTONS_NONE, "%s", current_->message.c_str());
    // The toolkit's own labels are in English only; the buttons speak the desktop's language.
    if (current_->buttons == GTK_BUTTONS_OK_CANCEL)
      gtk_dialog_add_button(GTK_DIALOG(dialog), host_texts().cancel, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), host_texts().ok, GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(kHostConfig.product_name).c_str());
    // The answer is sent when the user closes the dialog; the main loop keeps serving meanwhile.
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), this);
    shown_ = dialog;
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), new Hold(shared_from_this()),
                          [](gpointer hold, GClosure*) { delete static_cast<Hold*>(hold); }, GConnectFlags(0));
    gtk_widget_show(dialog);
  }

  void answer(const char* choice) {
    MessageRequest request = std::move(*current_);
    current_.reset();
    request.reply(CommandOutcome::success(choice));
  }

  static void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<DialogQueue*>(data);
    if (self->current_) self->answer(response == GTK_RESPONSE_OK ? "Ok" : "Cancel");
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }

  // This one, if still unanswered, and every waiting one answer "Cancel"; none is shown any more.
  void cancel_all() {
    if (!current_) return;
    answer("Cancel");
    std::deque<MessageRequest> waiting = std::exchange(requests_.waiting(), {});
    for (MessageRequest& request : waiting) request.reply(CommandOutcome::success("Cancel"));
  }

  static void on_destroy(GtkWidget*, gpointer data) {
    DialogQueue* self = static_cast<Hold*>(data)->get();
    self->shown_ = nullptr;
    // Destroyed unanswered: its window is closing.
    self->cancel_all();
    self->requests_.done();
  }

  std::function<GtkWindow*()> parent_;
  std::optional<MessageRequest> current_;  // shown, not yet answered
  GtkWidget* shown_ = nullptr;             // the dialog on screen, until it is destroyed
  OrderedQueue<MessageRequest> requests_{[this] { turn(); }};
};

}  // namespace

std::function<void()> register_dialog_service(CommandRouter& router, std::function<GtkWindow*()> parent) {
  auto queue = std::make_shared<DialogQueue>(std::move(parent));
  router.add(commands::kDialogMessage, [queue](const nlohmann::json& args, const Reply& reply) {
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
    queue->submit({std::move(*message.value), buttons, reply});
  });
  return [queue] { queue->end_document(); };
}

}  // namespace velmora
