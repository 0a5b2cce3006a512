// The host's own desktop notification about the app running without its window:
// one at a time, replaced when its words change, withdrawn when the window is
// back. Its click and its "Open" button show the window; its "Quit" button quits.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class BackgroundNotice {
 public:
  // `on_open` takes the activation token the server sent with the click (empty without one).
  BackgroundNotice(std::function<void(const std::string&)> on_open, std::function<void()> on_quit);
  ~BackgroundNotice();
  BackgroundNotice(const BackgroundNotice&) = delete;
  BackgroundNotice& operator=(const BackgroundNotice&) = delete;

  // Shows the notice, or replaces the one shown, with "Open" and "Quit".
  void show(const std::string& title, const std::string& body);
  void withdraw();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace velmora
