// The process's one web context, made at start-up and shared by the window each time it is made:
// the view's data and cache folders, the engine's sandbox, the desktop's languages, downloads
// refused, the cache model, and the app's scheme serving the embedded bundle.
#pragma once

#include <webkit2/webkit2.h>

#include "core/bundle.hpp"

namespace velmora {

// A new context serving `bundle` under `policy`, which must outlive it; the caller owns it. The
// data and cache folders must have been made and checked first (app_folders.hpp).
WebKitWebContext* web_context_new(const EmbeddedBundle& bundle, const ContentSecurityPolicy& policy);

}  // namespace velmora
