// Follows the desktop's light or dark preference from the settings portal.
#pragma once

namespace velmora {

// Reads org.freedesktop.appearance color-scheme once, asynchronously, and keeps
// following its changes. Without a portal the toolkit's default stays.
void follow_desktop_color_scheme();

}  // namespace velmora
