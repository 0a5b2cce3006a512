// The window's size and maximised state, kept between runs in a small file
// under the user's state directory: reading the file and its text, writing the
// text (the window writes the file). No toolkit.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "config.hpp"

namespace velmora {

struct WindowState {
  int width = kHostConfig.window.width;
  int height = kHostConfig.window.height;
  bool maximized = false;

  bool operator==(const WindowState&) const = default;
};

// The state a file holds, never below the window's minimum size. Anything
// unreadable or foreign (not this program's record, sizes out of any screen's
// range) gives the first run's state.
WindowState parse_window_state(std::string_view text);

std::string format_window_state(const WindowState& state);

// The file's name under the state directory: <identifier>/window-state.json.
inline constexpr std::string_view kWindowStateFile = "window-state.json";

// The record is a few dozen bytes; anything larger is not one this program wrote.
inline constexpr std::size_t kMaxWindowStateBytes = 4096;

// The text of the file at `path` when it is a regular file of at most
// kMaxWindowStateBytes; nothing otherwise. A link is not followed and nothing
// waits: a FIFO there would hold start-up for ever, a link to /dev/zero would
// never end.
std::optional<std::string> read_window_state_file(const std::string& path);

}  // namespace velmora
