#include "application.hpp"

#include <cstdio>
#include <utility>

#include "color_scheme.hpp"
#include "core/host_language.hpp"
#include "desktop_language.hpp"
#include "core/bridge_secret.hpp"
#include "core/config.hpp"
#include "core/embedded.hpp"
#include "desktop_language.hpp"
#include "dialogs.hpp"
#include "keychain.hpp"
#include "notifications.hpp"
#include "refusal_message.hpp"
#include "startup_log.hpp"
#include "web_sandbox.hpp"

namespace velmora {
namespace {

constexpr int kWindowFailure = 1;

std::string page_script(const char* key) {
  std::optional<std::vector<std::uint8_t>> bytes = decompress_entry(embedded_page_scripts(), key);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

HostApp::HostApp()
    : background_(
          router_, [this] { return in_background(); },
          [this] {
            if (outbox_changed_) outbox_changed_();
          }) {
  // The bridge script comes first: the other two use the bridge object.
  scripts_.bridge_secret = new_bridge_secret().value_or(std::string());
  scripts_.sources.push_back(with_bridge_secret(page_script("/bridge.js"), scripts_.bridge_secret).value_or(std::string()));
  document_ended_.push_back(register_notification_service(
      router_,
      [this](std::optional<PageNotificationRef> ref, const std::string& activation_token) {
        if (window_) {
          deliver_notification_click(GTK_WINDOW(window_), velmora_main_window_get_view(window_), ref, activation_token);
        }
      },
      [this](PageNotificationRef ref) {
        if (window_) deliver_notification_error(velmora_main_window_get_view(window_), ref);
      }));
  scripts_.sources.push_back(page_script("/notification.js"));
  document_ended_.push_back(
      register_dialog_service(router_, [this]() -> GtkWindow* { return window_ ? GTK_WINDOW(window_) : nullptr; }));
  scripts_.sources.push_back(page_script("/dialog.js"));
  register_keychain_commands(router_);
  register_language_command(router_);
  policy_ = build_content_security_policy(build_api_origin());
}

HostApp::~HostApp() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void HostApp::on_window_destroyed(HostApp* self) { self->window_ = nullptr; }

void HostApp::on_document_ended(HostApp* self) {
  for (const auto& end : self->document_ended_) end();
}

bool HostApp::create_main_window(std::string& error, bool shown) {
  return create_main_window(error, embedded_bundle(), shown);
}

bool HostApp::in_background() const { return window_ != nullptr && !gtk_widget_get_visible(GTK_WIDGET(window_)); }

void HostApp::tell_page(bool background) {
  WebKitWebView* view = window_ ? velmora_main_window_get_view(window_) : nullptr;
  if (view == nullptr) return;
  const std::string script = std::string("window.dispatchEvent(new CustomEvent('velmora-background', { detail: ") +
                             (background ? "true" : "false") + " }));";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool HostApp::create_main_window(std::string& error, const EmbeddedBundle& bundle, bool shown) {
  if (scripts_.bridge_secret.empty()) {
    error = "the system gave no random bytes for the bridge's secret";
    return false;
  }
  for (const std::string& source : scripts_.sources) {
    if (source.empty()) {
      error = "a page script is missing from the executable";
      return false;
    }
  }
  if (std::vector<std::string_view> missing = router_.unhandled(); !missing.empty()) {
    error = "the command " + std::string(missing.front()) + " has no handler";
    return false;
  }
  window_ = velmora_main_window_new(router_, scripts_, bundle, policy_);
  g_signal_connect_swapped(window_, "destroy", G_CALLBACK(on_window_destroyed), this);
  g_signal_connect_swapped(window_, "document-ended", G_CALLBACK(on_document_ended), this);
  if (shown) gtk_window_present(GTK_WINDOW(window_));
  return true;
}

Application::Application()
    : application_(gtk_application_new(std::string(kHostConfig.identifier).c_str(), G_APPLICATION_DEFAULT_FLAGS)) {
  g_signal_connect_swapped(application_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect_swapped(application_, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect_swapped(application_, "shutdown", G_CALLBACK(on_shutdown), this);
  // Exported over D-Bus with the application: the launcher's "Report an emergency" calls `report`.
  for (auto [name, handler] : {std::pair{"quit", G_CALLBACK(on_quit)}, std::pair{"report", G_CALLBACK(on_report)}}) {
    g_autoptr(GSimpleAction) action = g_simple_action_new(name, nullptr);
    g_signal_connect_swapped(action, "activate", handler, this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
  }
}

Application::~Application() {
  host_.reset();
  g_signal_handlers_disconnect_by_data(application_, this);
  g_object_unref(application_);
}

int Application::run(char* program_name, bool background) {
  // A start at login while the app already runs changes nothing.
  if (background && g_application_get_is_remote(application())) return 0;
  start_hidden_ = background;
  // The host takes no other arguments: GApplication sees only the program name.
  char* arguments[] = {program_name, nullptr};
  const int status = g_application_run(application(), 1, arguments);
  return status_ != 0 ? status_ : status;
}

void Application::on_startup(Application* self) {
  self->host_ = std::make_unique<HostApp>();
  self->host_->on_outbox_changed([self] { self->outbox_changed(); });
  self->notice_ = std::make_unique<BackgroundNotice>(
      [self](const std::string& token) {
        VelmoraMainWindow* main = self->host_ ? self->host_->main_window() : nullptr;
        if (main != nullptr && !token.empty()) gtk_window_set_startup_id(GTK_WINDOW(main), token.c_str());
        self->present(nullptr);
      },
      [self] { on_quit(self); });
  follow_desktop_color_scheme();
  // An accelerator of the application: the window handles it before the focused field sees the key.
  static const char* const kQuitKeys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(self->application_, "app.quit", kQuitKeys);
}

void Application::on_activate(Application* self) {
  if (std::exchange(self->start_hidden_, false) && self->host_ != nullptr && self->host_->main_window() == nullptr) {
    // Started at login: the page loads and starts its live channel, and no window shows.
    if (!self->host_->background().settings().keep_receiving_alerts) {
      g_application_quit(self->application());
      return;
    }
    self->create_window();
    return;
  }
  self->present(nullptr);
}

void Application::on_shutdown(Application* self) {
  // The window and web view go while the toolkit is still up; their going is no news for the page.
  VelmoraMainWindow* main = self->host_ ? self->host_->main_window() : nullptr;
  if (main != nullptr) g_signal_handlers_disconnect_by_data(main, self);
  if (self->quit_question_ != nullptr) gtk_widget_destroy(std::exchange(self->quit_question_, nullptr));
  self->host_.reset();
  self->notice_.reset();
}

bool Application::create_window() {
  startup_mark("window-asked");
  std::string error;
  if (!host_->create_main_window(error, false)) {
    std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
    status_ = kWindowFailure;
    g_application_quit(application());
    return false;
  }
  VelmoraMainWindow* main = host_->main_window();
  watch_startup(GTK_WINDOW(main), velmora_main_window_get_view(main));
  // The application holds this one window: the process ends when it is destroyed, not when hidden.
  gtk_application_add_window(application_, GTK_WINDOW(main));
  watch_web_sandbox(velmora_main_window_get_view(main),
                    [this](const StartRefusal& refusal) { refuse_unsandboxed(refusal); });
  g_signal_connect_swapped(main, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect_swapped(main, "show", G_CALLBACK(on_shown), this);
  g_signal_connect_swapped(main, "hide", G_CALLBACK(on_hidden), this);
  return true;
}

void Application::present(const char* route) {
  // A start that failed shows nothing more, whoever asks.
  if (host_ == nullptr || status_ != 0) return;
  if (host_->main_window() == nullptr && !create_window()) return;
  VelmoraMainWindow* main = host_->main_window();
  if (route != nullptr) velmora_main_window_show_route(main, route);
  gtk_window_present(GTK_WINDOW(main));
}

gboolean Application::on_delete(Application* self) { return self->hide_instead_of_closing() ? TRUE : FALSE; }

bool Application::hide_instead_of_closing() {
  Background& background = host_->background();
  const bool keep = background.settings().keep_receiving_alerts;
  if (!keep && background.waiting() == 0) return false;
  gtk_widget_hide(GTK_WIDGET(host_->main_window()));
  const HostTexts& texts = host_texts();
  if (!keep) {
    leave_when_sent_ = true;
    outbox_changed();
  } else if (!std::exchange(notice_told_, true)) {
    notice_->show(texts.background_title, texts.background_body);
  }
  return true;
}

void Application::on_shown(Application* self) {
  self->leave_when_sent_ = false;
  self->notice_->withdraw();
  self->host_->tell_page(false);
}

void Application::on_hidden(Application* self) { self->host_->tell_page(true); }

void Application::outbox_changed() {
  if (!leave_when_sent_ || host_ == nullptr || !host_->in_background()) return;
  const Background& background = host_->background();
  const HostTexts& texts = host_texts();
  const std::string title(kHostConfig.product_name);
  if (background.needs_attention()) {
    notice_->show(title, texts.not_all_sent);
  } else if (background.waiting() > 0) {
    notice_->show(title, with_count(texts.still_sending_one, texts.still_sending_other, background.waiting()));
  } else {
    // Everything waiting has gone: the close the user asked for now happens, with status 0.
    quit_now();
  }
}

void Application::quit_now() {
  leave_when_sent_ = false;
  notice_->withdraw();
  VelmoraMainWindow* main = host_ ? host_->main_window() : nullptr;
  if (main != nullptr) gtk_widget_destroy(GTK_WIDGET(main));
  g_application_quit(application());
}

void Application::ask_before_quitting() {
  if (quit_question_ != nullptr) {
    gtk_window_present(GTK_WINDOW(quit_question_));
    return;
  }
  const HostTexts& texts = host_texts();
  const std::size_t waiting = host_->background().waiting();
  VelmoraMainWindow* main = host_->main_window();
  GtkWindow* parent = main != nullptr && gtk_widget_get_visible(GTK_WIDGET(main)) ? GTK_WINDOW(main) : nullptr;
  quit_question_ = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                          with_count(texts.quit_question_one, texts.quit_question_other, waiting).c_str());
  gtk_dialog_add_button(GTK_DIALOG(quit_question_), texts.cancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(quit_question_), texts.quit, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(quit_question_), GTK_RESPONSE_CANCEL);
  gtk_window_set_title(GTK_WINDOW(quit_question_), std::string(kHostConfig.product_name).c_str());
  g_signal_connect_swapped(quit_question_, "response", G_CALLBACK(on_quit_answer), this);
  gtk_widget_show(quit_question_);
}

void Application::on_quit_answer(Application* self, gint response) {
  gtk_widget_destroy(std::exchange(self->quit_question_, nullptr));
  if (response == GTK_RESPONSE_ACCEPT) self->quit_now();
}

void Application::refuse_unsandboxed(const StartRefusal& refusal) {
  // As when bubblewrap is missing: the line, the message, status 101, and the page is never shown.
  std::fprintf(stderr, "%s\n", refusal_line(refusal).c_str());
  status_ = kStartupFailure;
  GtkWidget* message = refusal_message_new(refusal);
  // The message is the application's window now: the process lasts until the user closes it.
  gtk_application_add_window(application_, GTK_WINDOW(message));
  g_signal_connect(message, "response", G_CALLBACK(+[](GtkDialog* dialog, gint, gpointer application) {
                     gtk_widget_destroy(GTK_WIDGET(dialog));
                     g_application_quit(G_APPLICATION(application));
                   }),
                   application_);
  VelmoraMainWindow* main = host_ ? host_->main_window() : nullptr;
  if (main != nullptr) gtk_widget_destroy(GTK_WIDGET(main));
  gtk_widget_show(message);
}

void Application::on_quit(Application* self) {
  // Reports that wait would go with the process: ask first. Otherwise nothing asks.
  if (self->host_ != nullptr && self->host_->background().waiting() > 0) {
    self->ask_before_quitting();
    return;
  }
  self->quit_now();
}

void Application::on_report(Application* self) {
  self->present(kReportRoute);
}

}  // namespace velmora
