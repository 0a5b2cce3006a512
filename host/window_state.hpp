// The window's size and maximised state, kept between runs in a small file
// under the user's state directory. Pure logic: reading and writing the text;
// the window does the file's input and output.
#pragma once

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

}  // namespace velmora
