// What the web view may do beyond showing the app's own document: where it may go (the view never
// leaves the app; a link the user chose opens in the browser; a response it cannot show is never
// saved) and what it may ask the engine for (the position, for the app's own document only).
#pragma once

#include <webkit2/webkit2.h>

namespace velmora {

// Connects the navigation and permission rules to `view` for as long as it lives. They hold
// nothing but the view that asks, so they need no ending of their own.
void apply_page_policy(WebKitWebView* view);

}  // namespace velmora
