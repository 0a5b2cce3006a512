// What the build-time generator puts into the executable besides the page
// bundle: the page scripts, the window icon and the API origin the page was built with.
#pragma once

#include <cstdint>
#include <span>

#include "bundle.hpp"
#include "config.hpp"

namespace velmora {

// Keys "/bridge.js", "/notification.js", "/dialog.js", stored like bundle files.
const EmbeddedBundle& embedded_page_scripts();

inline constexpr int kWindowIconSize = 32;
std::span<const std::uint8_t> window_icon_rgba();  // 32 * 32 * 4 bytes

const ApiOrigin& build_api_origin();

}  // namespace velmora
