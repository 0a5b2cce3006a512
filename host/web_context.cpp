#include "web_context.hpp"

#include <string>

#include "app_folders.hpp"
#include "desktop_language.hpp"
#include "engine_limits.hpp"
#include "scheme.hpp"
#include "web_sandbox.hpp"

namespace velmora {

WebKitWebContext* web_context_new(const EmbeddedBundle& bundle, const ContentSecurityPolicy& policy) {
  // Persistent, not ephemeral: local storage (theme, tokens outside the host) survives restarts.
  const std::string data_dir = app_data_folder(), cache_dir = app_cache_folder();
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  apply_web_sandbox(context);
  apply_desktop_languages(context);
  refuse_downloads(context);
  // One document that never navigates away: no page cache or large memory cache needed.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_bundle_scheme(context, bundle, policy);
  return context;
}

}  // namespace velmora
