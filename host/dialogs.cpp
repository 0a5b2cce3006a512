#include "dialogs.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/config.hpp"
#include "core/dialog_request.hpp"
#include "core/ordered_queue.hpp"
#include "desktop_language.hpp"

namespace velmora {
namespace {

struct MessageRequest {
  DialogRequest dialog;
  Reply reply;
};

// A message dialog worded as the page asked: its title and the buttons named after what they do,
// or else the product's name and the host's own OK and Cancel, in the app's language (the
// toolkit's own labels are English only).
GtkWidget* dialog_new(GtkWindow* parent, const DialogRequest& request) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      request.ask ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", request.message.c_str());
  auto label = [](const std::string& asked, const char* own) { return asked.empty() ? own : button_label_of(asked); };
  if (request.ask) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), label(request.cancel_label, host_texts().cancel).c_str(), GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), label(request.ok_label, host_texts().ok).c_str(), GTK_RESPONSE_OK);
  const std::string title = request.title.empty() ? std::string(kHostConfig.product_name) : request.title;
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // The toolkit names a message dialog after its kind ("Information"); a screen reader says its title.
  atk_object_set_name(gtk_widget_get_accessible(dialog), title.c_str());
  return dialog;
}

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
    GtkWidget* dialog = dialog_new(parent, current_->dialog);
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

DialogService dialog_service(std::function<GtkWindow*()> parent) {
  auto queue = std::make_shared<DialogQueue>(std::move(parent));
  return {[queue](const nlohmann::json& args, const Reply& reply) {
            DecodedDialogRequest request = decode_dialog_request(args);
            if (!request.value) {
              reply(CommandOutcome::failure(request.error));
              return;
            }
            queue->submit({std::move(*request.value), reply});
          },
          [queue] { queue->end_document(); }};
}

}  // namespace velmora
