// The page's way to the host: the page scripts, and the script message channel
// on which the bridge script sends `invoke` calls. A call goes page script →
// channel (which checks the caller) → router → handler, and its answer back
// the same way.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/bridge.hpp"

namespace velmora {

struct PageScripts {
  std::vector<std::string> sources;  // installed at document start, in order
  std::string bridge_secret;         // the one the bridge script carries; see bridge_secret.hpp
};

// A content manager that installs the page scripts in the top frame, in order.
WebKitUserContentManager* page_content_new(const PageScripts& scripts);

// Opens the channel on the content manager of `view`. A message is routed only
// when it comes from the bridge script (it carries the run's secret) of the
// app's own document in `view`, and is answered as a call of window `window`;
// any other gets "invoke refused". The channel closes when `view` is destroyed.
void open_bridge_channel(WebKitWebView* view, const CommandRouter& router, std::string bridge_secret,
                         std::string_view window);

}  // namespace velmora
