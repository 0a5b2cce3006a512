#include "application.hpp"

#include <cstdio>
#include <utility>

#include "color_scheme.hpp"
#include "core/bridge_secret.hpp"
#include "core/config.hpp"
#include "core/embedded.hpp"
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

HostApp::HostApp() {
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
  policy_ = build_content_security_policy(build_api_origin());
}

HostApp::~HostApp() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

void HostApp::on_window_destroyed(HostApp* self) { self->window_ = nullptr; }

void HostApp::on_document_ended(HostApp* self) {
  for (const auto& end : self->document_ended_) end();
}

bool HostApp::create_main_window(std::string& error) { return create_main_window(error, embedded_bundle()); }

bool HostApp::create_main_window(std::string& error, const EmbeddedBundle& bundle) {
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

int Application::run(char* program_name) {
  // The host takes no arguments: GApplication sees only the program name.
  char* arguments[] = {program_name, nullptr};
  const int status = g_application_run(application(), 1, arguments);
  return status_ != 0 ? status_ : status;
}

void Application::on_startup(Application* self) {
  self->host_ = std::make_unique<HostApp>();
  follow_desktop_color_scheme();
  // An accelerator of the application: the window handles it before the focused field sees the key.
  static const char* const kQuitKeys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(self->application_, "app.quit", kQuitKeys);
}

void Application::on_activate(Application* self) { self->present(nullptr); }

void Application::on_shutdown(Application* self) {
  // The window and web view go while the toolkit is still up.
  self->host_.reset();
}

void Application::present(const char* route) {
  // A start that failed shows nothing more, whoever asks.
  if (host_ == nullptr || status_ != 0) return;
  VelmoraMainWindow* main = host_->main_window();
  if (main == nullptr) {
    startup_mark("window-asked");
    std::string error;
    if (!host_->create_main_window(error)) {
      std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
      status_ = kWindowFailure;
      g_application_quit(application());
      return;
    }
    main = host_->main_window();
    watch_startup(GTK_WINDOW(main), velmora_main_window_get_view(main));
    // Closing the window ends the process: the application holds no other window.
    gtk_application_add_window(application_, GTK_WINDOW(main));
    watch_web_sandbox(velmora_main_window_get_view(main),
                      [this](const StartRefusal& refusal) { refuse_unsandboxed(refusal); });
  }
  if (route != nullptr) velmora_main_window_show_route(main, route);
  gtk_window_present(GTK_WINDOW(main));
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
  VelmoraMainWindow* main = self->host_ ? self->host_->main_window() : nullptr;
  // As if the window were closed: nothing asks, nothing is saved.
  if (main != nullptr) gtk_widget_destroy(GTK_WIDGET(main));
}

void Application::on_report(Application* self) {
  self->present(kReportRoute);
}

}  // namespace velmora
