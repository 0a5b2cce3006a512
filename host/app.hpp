// The host application: services, command table and the window `main`, in the
// start-up order the process follows. Shared by the executable and the tests.
#pragma once

#include <memory>
#include <string>

#include "core/bridge.hpp"
#include "window.hpp"

namespace velmora {

class HostApp {
 public:
  // Registers the services and commands and builds the host context. The
  // toolkit must be initialised first.
  HostApp();

  // Creates the window `main` and starts loading the document of `bundle`
  // (the embedded page unless a test gives another). Returns false with a
  // description in `error` when it cannot be created.
  bool create_main_window(std::string& error);
  bool create_main_window(std::string& error, const EmbeddedBundle& bundle);

  MainWindow* main_window() const { return window_.get(); }
  CommandRouter& router() { return router_; }
  const ContentSecurityPolicy& policy() const { return policy_; }

 private:
  CommandRouter router_;
  PageScripts scripts_;
  ContentSecurityPolicy policy_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace velmora
