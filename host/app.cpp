/*
 * Builds the host's command router, page scripts and content security policy in the constructor,
 * then makes the main window on them. The constructor registers the notification, dialog and
 * keychain services on the router and appends each one's page script after the bridge script. The
 * service callbacks reach the window through window_, so they do nothing until it exists.
 * create_main_window refuses to build the window when the bridge secret or any script came out
 * empty, since the constructor turns those failures into empty strings.
 */
#include "app.hpp"

#include "core/bridge_secret.hpp"
#include "core/config.hpp"
#include "dialogs.hpp"
#include "core/embedded.hpp"
#include "keychain.hpp"
#include "notifications.hpp"

namespace velmora {
namespace {

std::string page_script(const char* key) {
  std::optional<std::vector<std::uint8_t>> bytes = decompress_entry(embedded_page_scripts(), key);
  // A missing entry, or one that fails to decompress, yields an empty string, which
  // create_main_window reports as a missing script.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

HostApp::HostApp() : router_(granted_service_commands()) {
  // The bridge script comes first: the other two use the bridge object.
  scripts_.bridge_secret = new_bridge_secret().value_or(std::string());
  scripts_.sources.push_back(with_bridge_secret(page_script("/bridge.js"), scripts_.bridge_secret).value_or(std::string()));
  register_notification_service(
      router_,
      [this](PageNotificationRef ref, const std::string& activation_token) {
        if (window_) deliver_notification_click(window_->window(), window_->view(), ref, activation_token);
      },
      [this](PageNotificationRef ref) {
        if (window_) deliver_notification_error(window_->view(), ref);
      });
  scripts_.sources.push_back(page_script("/notification.js"));
  register_dialog_service(router_, [this]() -> GtkWindow* { return window_ ? window_->window() : nullptr; });
  scripts_.sources.push_back(page_script("/dialog.js"));
  register_keychain_commands(router_);
  policy_ = build_content_security_policy(build_api_origin());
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
  window_ = std::make_unique<MainWindow>(router_, scripts_, bundle, policy_);
  return true;
}

}  // namespace velmora
