#include "application.hpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "background_notice.hpp"
#include "color_scheme.hpp"
#include "core/bridge_secret.hpp"
#include "core/command_table.hpp"
#include "core/config.hpp"
#include "core/embedded.hpp"
#include "core/host_language.hpp"
#include "core/start_refusal.hpp"
#include "desktop_language.hpp"
#include "dialogs.hpp"
#include "keychain.hpp"
#include "notifications.hpp"
#include "refusal_message.hpp"
#include "startup_log.hpp"
#include "web_context.hpp"
#include "web_sandbox.hpp"

namespace velmora {
namespace {

constexpr int kWindowFailure = 1;

std::string page_script(const char* key) {
  std::optional<std::vector<std::uint8_t>> bytes = decompress_entry(embedded_page_scripts(), key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// What the process keeps for its life, the window's comings and goings included: built at
// `startup`, ended at `shutdown`. The window holds none of it.
struct ProcessParts {
  ProcessParts(VelmoraApplication* application, const EmbeddedBundle& bundle);
  ~ProcessParts() { g_object_unref(context); }
  ProcessParts(const ProcessParts&) = delete;
  ProcessParts& operator=(const ProcessParts&) = delete;

  VelmoraApplication* application;
  ContentSecurityPolicy policy;
  WebKitWebContext* context;  // made once, shared by the window each time it is made
  PageScripts scripts;
  Background background;
  std::vector<std::function<void()>> document_ended;  // the services' ends of the page's document
  CommandRouter router;  // after the services it takes its handlers from

  // The one place where each command of the table gets its service's handler.
  CommandRouter command_router();
};

// The application's C++ side, built in place in `init` and ended in `finalize`, as the window's
// memory is. Simpler than a pointer to it: the state lives exactly as long as the object, so
// nothing checks it for null; what lives shorter (the parts, the notice) says so in its own member.
struct ApplicationState {
  std::unique_ptr<ProcessParts> parts;       // from `startup` to `shutdown`
  std::unique_ptr<BackgroundNotice> notice;  // the same, in the lifecycle only
  VelmoraMainWindow* window = nullptr;       // the toolkit's, as every toplevel
  GtkWidget* quit_question = nullptr;        // the dialog that asks before quitting, while open
  int status = 0;
  bool start_hidden = false;
  bool notice_told = false;      // the notice that the app runs on was shown once
  bool leave_when_sent = false;  // closed with reports waiting: the process ends once they are sent
};

}  // namespace
}  // namespace velmora

struct _VelmoraApplication {
  GtkApplication parent_instance;
  velmora::ApplicationState state;
};

G_DEFINE_TYPE(VelmoraApplication, velmora_application, GTK_TYPE_APPLICATION)

namespace velmora {
namespace {

bool in_background(VelmoraApplication* self) {
  VelmoraMainWindow* main = self->state.window;
  return main != nullptr && !gtk_widget_get_visible(GTK_WIDGET(main));
}

void outbox_changed(VelmoraApplication* self);

ProcessParts::ProcessParts(VelmoraApplication* owner, const EmbeddedBundle& bundle)
    : application(owner),
      policy(build_content_security_policy(build_api_origin())),
      context(web_context_new(bundle, policy)),
      background([owner] { return in_background(owner); }, [owner] { outbox_changed(owner); }),
      router(command_router()) {
  // The bridge script comes first: the other two use the bridge object.
  scripts.bridge_secret = new_bridge_secret().value_or(std::string());
  scripts.sources = {with_bridge_secret(page_script("/bridge.js"), scripts.bridge_secret).value_or(std::string()),
                     page_script("/notification.js"), page_script("/dialog.js")};
}

CommandRouter ProcessParts::command_router() {
  VelmoraApplication* owner = application;
  NotificationService notifications = notification_service(
      [owner](std::optional<PageNotificationRef> ref, const std::string& activation_token) {
        if (VelmoraMainWindow* main = owner->state.window) {
          deliver_notification_click(GTK_WINDOW(main), velmora_main_window_get_view(main), ref, activation_token);
        }
      },
      [owner](PageNotificationRef ref) {
        if (VelmoraMainWindow* main = owner->state.window) {
          deliver_notification_error(velmora_main_window_get_view(main), ref);
        }
      });
  DialogService dialogs = dialog_service(
      [owner]() -> GtkWindow* { return owner->state.window ? GTK_WINDOW(owner->state.window) : nullptr; });
  KeychainCommands keychain = keychain_commands();
  Background::Commands kept = background.commands();
  document_ended = {std::move(notifications.end_document), std::move(dialogs.end_document)};
  return CommandRouter(host_commands({
      .keychain_set = std::move(keychain.set),
      .keychain_get = std::move(keychain.get),
      .keychain_delete = std::move(keychain.remove),
      .notification_is_permission_granted = std::move(notifications.is_permission_granted),
      .notification_request_permission = std::move(notifications.request_permission),
      .notification_notify = std::move(notifications.notify),
      .dialog_message = std::move(dialogs.message),
      .set_language = language_command(),
      .background_settings = std::move(kept.settings),
      .set_background_settings = std::move(kept.change_settings),
      .in_background = std::move(kept.in_background),
      .outbox_waiting = std::move(kept.outbox_waiting),
  }));
}

// Tells the page that it runs without its window, or with it again.
void tell_page(VelmoraApplication* self, bool background) {
  WebKitWebView* view = self->state.window ? velmora_main_window_get_view(self->state.window) : nullptr;
  if (view == nullptr) return;
  const std::string script = std::string("window.dispatchEvent(new CustomEvent('velmora-background', { detail: ") +
                             (background ? "true" : "false") + " }));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_window_destroyed(VelmoraApplication* self) { self->state.window = nullptr; }

void on_document_ended(VelmoraApplication* self) {
  for (const auto& end : self->state.parts->document_ended) end();
}

// The window goes (its size is kept) while the toolkit is still up, its going no news for the
// page; then the parts, the web context last.
void end_parts(VelmoraApplication* self) {
  ApplicationState& state = self->state;
  if (state.window != nullptr) {
    g_signal_handlers_disconnect_by_data(state.window, self);
    gtk_widget_destroy(GTK_WIDGET(std::exchange(state.window, nullptr)));
  }
  if (state.quit_question != nullptr) gtk_widget_destroy(std::exchange(state.quit_question, nullptr));
  state.parts.reset();
  state.notice.reset();
}

void quit_now(VelmoraApplication* self) {
  ApplicationState& state = self->state;
  state.leave_when_sent = false;
  if (state.notice != nullptr) state.notice->withdraw();
  if (state.window != nullptr) gtk_widget_destroy(GTK_WIDGET(state.window));
  g_application_quit(G_APPLICATION(self));
}

void on_quit_answer(VelmoraApplication* self, gint response) {
  gtk_widget_destroy(std::exchange(self->state.quit_question, nullptr));
  if (response == GTK_RESPONSE_ACCEPT) quit_now(self);
}

void ask_before_quitting(VelmoraApplication* self) {
  ApplicationState& state = self->state;
  if (state.quit_question != nullptr) {
    gtk_window_present(GTK_WINDOW(state.quit_question));
    return;
  }
  const HostTexts& texts = host_texts();
  const std::size_t waiting = state.parts->background.waiting();
  VelmoraMainWindow* main = state.window;
  GtkWindow* parent = main != nullptr && gtk_widget_get_visible(GTK_WIDGET(main)) ? GTK_WINDOW(main) : nullptr;
  state.quit_question =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                             with_count(texts.quit_question_one, texts.quit_question_other, waiting).c_str());
  gtk_dialog_add_button(GTK_DIALOG(state.quit_question), texts.cancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(state.quit_question), texts.quit, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(state.quit_question), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(state.quit_question), std::string(kHostConfig.product_name).c_str());
  g_signal_connect_swapped(state.quit_question, "response", G_CALLBACK(on_quit_answer), self);
  gtk_widget_show(state.quit_question);
}

void on_quit(VelmoraApplication* self) {
  // Reports that wait would go with the process: ask first. Otherwise nothing asks.
  if (self->state.parts != nullptr && self->state.parts->background.waiting() > 0) {
    ask_before_quitting(self);
    return;
  }
  quit_now(self);
}

void outbox_changed(VelmoraApplication* self) {
  ApplicationState& state = self->state;
  if (!state.leave_when_sent || state.parts == nullptr || !in_background(self)) return;
  const Background& background = state.parts->background;
  const HostTexts& texts = host_texts();
  const std::string title(kHostConfig.product_name);
  if (background.needs_attention()) {
    state.notice->show(title, texts.not_all_sent);
  } else if (background.waiting() > 0) {
    state.notice->show(title, with_count(texts.still_sending_one, texts.still_sending_other, background.waiting()));
  } else {
    // Everything waiting has gone: the close the user asked for now happens, with status 0.
    quit_now(self);
  }
}

// The window's close button: hides the window instead while the process has work to do.
gboolean on_delete(VelmoraApplication* self) {
  ApplicationState& state = self->state;
  Background& background = state.parts->background;
  const bool keep = background.settings().keep_receiving_alerts;
  if (!keep && background.waiting() == 0) return FALSE;
  gtk_widget_hide(GTK_WIDGET(state.window));
  const HostTexts& texts = host_texts();
  if (!keep) {
    state.leave_when_sent = true;
    outbox_changed(self);
  } else if (!std::exchange(state.notice_told, true)) {
    state.notice->show(texts.background_title, texts.background_body);
  }
  return TRUE;
}

void on_shown(VelmoraApplication* self) {
  self->state.leave_when_sent = false;
  self->state.notice->withdraw();
  tell_page(self, false);
}

void on_hidden(VelmoraApplication* self) { tell_page(self, true); }

// Ends the process because its web process runs outside the sandbox, once the user has read why.
void refuse_unsandboxed(VelmoraApplication* self, const StartRefusal& refusal) {
  // As when bubblewrap is missing: the line, the message, status 101, and the page is never shown.
  std::fprintf(stderr, "%s\n", refusal_line(refusal).c_str());
  self->state.status = kStartupFailure;
  GtkWidget* message = refusal_message_new(refusal);
  // The message is the application's window now: the process lasts until the user closes it.
  gtk_application_add_window(GTK_APPLICATION(self), GTK_WINDOW(message));
  g_signal_connect(message, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer application) {
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     g_application_quit(G_APPLICATION(application));
                   }),
                   self);
  if (self->state.window != nullptr) gtk_widget_destroy(GTK_WIDGET(self->state.window));
  gtk_widget_show(message);
}

// Creates the window `main` with what the lifecycle adds to it; false once the process is on its way out.
bool create_window(VelmoraApplication* self) {
  startup_mark("window-asked");
  std::string error;
  if (!velmora_application_open_window(self, error, false)) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    self->state.status = kWindowFailure;
    g_application_quit(G_APPLICATION(self));
    return false;
  }
  VelmoraMainWindow* main = self->state.window;
  watch_startup(GTK_WINDOW(main), velmora_main_window_get_view(main));
  // The application holds this one window: the process ends when it is destroyed, not when hidden.
  gtk_application_add_window(GTK_APPLICATION(self), GTK_WINDOW(main));
  watch_web_sandbox(velmora_main_window_get_view(main),
                    [self](const StartRefusal& refusal) { refuse_unsandboxed(self, refusal); });
  g_signal_connect_swapped(main, "delete-event", G_CALLBACK(on_delete), self);
  g_signal_connect_swapped(main, "show", G_CALLBACK(on_shown), self);
  g_signal_connect_swapped(main, "hide", G_CALLBACK(on_hidden), self);
  return true;
}

// Presents the window, creating it the first time; `route` (a fragment) or the page as it is.
void present(VelmoraApplication* self, const char* route) {
  // A start that failed shows nothing more, whoever asks.
  if (self->state.parts == nullptr || self->state.status != 0) return;
  if (self->state.window == nullptr && !create_window(self)) return;
  if (route != nullptr) velmora_main_window_show_route(self->state.window, route);
  gtk_window_present(GTK_WINDOW(self->state.window));
}

void on_report(VelmoraApplication* self) { present(self, kReportRoute); }

}  // namespace
}  // namespace velmora

using namespace velmora;

static void velmora_application_init(VelmoraApplication* self) {
  new (&self->state) ApplicationState();
  // Exported over D-Bus with the application: the launcher's "Report an emergency" calls `report`.
  for (auto [name, handler] : {std::pair{"quit", G_CALLBACK(on_quit)}, std::pair{"report", G_CALLBACK(on_report)}}) {
    g_autoptr(GSimpleAction) action = g_simple_action_new(name, nullptr);
    g_signal_connect_swapped(action, "activate", handler, self);
    g_action_map_add_action(G_ACTION_MAP(self), G_ACTION(action));
  }
}

static void velmora_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(velmora_application_parent_class)->startup(application);
  VelmoraApplication* self = VELMORA_APPLICATION(application);
  velmora_application_build(self, embedded_bundle());
  self->state.notice = std::make_unique<BackgroundNotice>(
      [self](const std::string& token) {
        if (self->state.window != nullptr && !token.empty()) {
          gtk_window_set_startup_id(GTK_WINDOW(self->state.window), token.c_str());
        }
        present(self, nullptr);
      },
      [self] { on_quit(self); });
  follow_desktop_color_scheme();
  // An accelerator of the application: the window handles it before the focused field sees the key.
  static const char* const kQuitKeys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(GTK_APPLICATION(self), "app.quit", kQuitKeys);
}

static void velmora_application_activate(GApplication* application) {
  VelmoraApplication* self = VELMORA_APPLICATION(application);
  ApplicationState& state = self->state;
  if (std::exchange(state.start_hidden, false) && state.parts != nullptr && state.window == nullptr) {
    // Started at login: the page loads and starts its live channel, and no window shows.
    if (!state.parts->background.settings().keep_receiving_alerts) {
      g_application_quit(application);
      return;
    }
    create_window(self);
    return;
  }
  present(self, nullptr);
}

static void velmora_application_shutdown(GApplication* application) {
  end_parts(VELMORA_APPLICATION(application));
  G_APPLICATION_CLASS(velmora_application_parent_class)->shutdown(application);
}

static void velmora_application_dispose(GObject* object) {
  // An application never registered (a test's) has no `shutdown`: its parts end here.
  end_parts(VELMORA_APPLICATION(object));
  G_OBJECT_CLASS(velmora_application_parent_class)->dispose(object);
}

static void velmora_application_finalize(GObject* object) {
  VELMORA_APPLICATION(object)->state.~ApplicationState();
  G_OBJECT_CLASS(velmora_application_parent_class)->finalize(object);
}

static void velmora_application_class_init(VelmoraApplicationClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = velmora_application_dispose;
  G_OBJECT_CLASS(klass)->finalize = velmora_application_finalize;
  G_APPLICATION_CLASS(klass)->startup = velmora_application_startup;
  G_APPLICATION_CLASS(klass)->activate = velmora_application_activate;
  G_APPLICATION_CLASS(klass)->shutdown = velmora_application_shutdown;
}

VelmoraApplication* velmora_application_new() {
  return VELMORA_APPLICATION(g_object_new(VELMORA_TYPE_APPLICATION, "application-id",
                                          std::string(kHostConfig.identifier).c_str(), "flags",
                                          G_APPLICATION_DEFAULT_FLAGS, nullptr));
}

int velmora_application_run(VelmoraApplication* self, char* program_name, bool background) {
  // A start at login while the app already runs changes nothing.
  if (background && g_application_get_is_remote(G_APPLICATION(self))) return 0;
  self->state.start_hidden = background;
  // The host takes no other arguments: GApplication sees only the program name.
  char* arguments[] = {program_name, nullptr};
  const int status = g_application_run(G_APPLICATION(self), 1, arguments);
  return self->state.status != 0 ? self->state.status : status;
}

void velmora_application_build(VelmoraApplication* self, const EmbeddedBundle& bundle) {
  self->state.parts = std::make_unique<ProcessParts>(self, bundle);
}

bool velmora_application_open_window(VelmoraApplication* self, std::string& error, bool shown) {
  const ProcessParts& parts = *self->state.parts;
  if (parts.scripts.bridge_secret.empty()) {
    error = "the system gave no random bytes for the bridge's secret";
    return false;
  }
  for (const std::string& source : parts.scripts.sources) {
    if (source.empty()) {
      error = "a page script is missing from the executable";
      return false;
    }
  }
  VelmoraMainWindow* main = velmora_main_window_new(parts.context, parts.router, parts.scripts);
  self->state.window = main;
  g_signal_connect_swapped(main, "destroy", G_CALLBACK(on_window_destroyed), self);
  g_signal_connect_swapped(main, "document-ended", G_CALLBACK(on_document_ended), self);
  if (shown) gtk_window_present(GTK_WINDOW(main));
  return true;
}

VelmoraMainWindow* velmora_application_get_window(VelmoraApplication* self) { return self->state.window; }

const CommandRouter* velmora_application_get_router(VelmoraApplication* self) {
  return self->state.parts ? &self->state.parts->router : nullptr;
}

Background* velmora_application_get_background(VelmoraApplication* self) {
  return self->state.parts ? &self->state.parts->background : nullptr;
}

WebKitWebContext* velmora_application_get_web_context(VelmoraApplication* self) {
  return self->state.parts ? self->state.parts->context : nullptr;
}

const PageScripts* velmora_application_get_page_scripts(VelmoraApplication* self) {
  return self->state.parts ? &self->state.parts->scripts : nullptr;
}
