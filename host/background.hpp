// The host's side of background mode: the two choices about a closed window,
// kept in the state folder (the autostart entry written or removed with them),
// the count of reports waiting in the page's outbox, and the commands through
// which the page reads and changes them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/background_settings.hpp"
#include "core/bridge.hpp"

namespace velmora {

class Background {
 public:
  // The handlers of "background_settings", "set_background_settings", "in_background" and
  // "outbox_waiting"; they need the Background they come from.
  struct Commands {
    CommandHandler settings, change_settings, in_background, outbox_waiting;
  };

  // Reads the kept choices. `in_background` says whether the page runs without its window now;
  // `on_outbox` is called after the page's outbox changed.
  Background(std::function<bool()> in_background, std::function<void()> on_outbox);
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  Commands commands();

  const BackgroundSettings& settings() const { return settings_; }
  // The reports waiting in the page's outbox, as the page last said.
  std::size_t waiting() const { return waiting_; }
  // A report was refused or waits for a sign-in: the user must see the window to act.
  bool needs_attention() const { return attention_; }

  // Keeps `wanted` (settled) and writes or removes the autostart entry to match; false with a
  // description in `error`, the earlier choices still in force, when a file cannot be written.
  bool change(BackgroundSettings wanted, std::string& error);

 private:
  std::function<bool()> in_background_;
  std::function<void()> on_outbox_;
  BackgroundSettings settings_;
  std::size_t waiting_ = 0;
  bool attention_ = false;
};

// Where the choices are kept: beside the window's size in the state folder.
std::string background_settings_file();
// Where the autostart entry goes: $XDG_CONFIG_HOME/autostart/<application id>.desktop.
std::string autostart_entry_file();

}  // namespace velmora
