// The web view's URI scheme that serves the embedded bundle from memory.
#pragma once

#include <webkit2/webkit2.h>

#include "core/bundle.hpp"

namespace velmora {

// Registers the scheme on `context` as secure and CORS-enabled. The bundle and
// policy must outlive the context.
void register_bundle_scheme(WebKitWebContext* context, const EmbeddedBundle& bundle,
                            const ContentSecurityPolicy& policy);

}  // namespace velmora
