// The window `main`: one toplevel filled by the web view that shows the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "bridge.hpp"
#include "bundle.hpp"

namespace velmora {

struct PageScripts {
  std::vector<std::string> sources;  // installed at document start, in order
  std::string bridge_secret;         // the one the bridge script carries; see bridge_secret.hpp
};

class MainWindow {
 public:
  // Builds the window and its web view and starts loading the document.
  MainWindow(const CommandRouter& router, const PageScripts& scripts, const EmbeddedBundle& bundle,
             const ContentSecurityPolicy& policy);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // The URL of the document the view opens.
  static std::string document_uri();

 private:
  const CommandRouter& router_;
  const std::string bridge_secret_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;

  static gboolean on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
};

// True for URLs of the page's own origin, the only ones the view may show.
bool is_own_page_uri(const char* uri);

}  // namespace velmora
