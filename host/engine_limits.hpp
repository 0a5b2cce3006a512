// What the engine offers on its own that this page never needs, and that would
// let it past the navigation rules: the right-click menu's other entries (open
// in a new window, download, reload, inspect) and downloads of any kind.
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Whether the right-click menu may offer `action`: editing text (cut, copy, paste,
// delete, select all and the spelling entries) and copying a link's address.
bool is_offered_menu_action(WebKitContextMenuAction action);

// Cuts the view's right-click menu down to the offered entries; shows none when none is left.
void limit_context_menu(WebKitWebView* view);

// Cancels every download of `context` as it starts, whatever started it.
void refuse_downloads(WebKitWebContext* context);

}  // namespace velmora
