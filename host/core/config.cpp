#include "config.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

// scheme://host[:port] with a lower-case host of letters, digits, dots and
// hyphens (or a bracketed IPv6 address): nothing that could end a source or a
// directive, or name a path.
bool is_host_source(std::string_view source, std::string_view scheme) {
  if (!source.starts_with(scheme) || !source.substr(scheme.size()).starts_with("://")) return false;
  std::string_view authority = source.substr(scheme.size() + 3);
  if (authority.empty()) return false;
  return std::all_of(authority.begin(), authority.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
           c == ']';
  });
}

}  // namespace

BuildOriginsResult read_build_origins(std::string_view json_text) {
  auto fail = [](std::string_view why) {
    return BuildOriginsResult{std::nullopt, "the page build's API origins are not usable (" + std::string(why) +
                                                "); build the page again"};
  };
  nlohmann::json parsed = nlohmann::json::parse(json_text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return fail("not a JSON object");
  auto api = parsed.find("apiOrigin");
  auto live = parsed.find("liveOrigin");
  if (api == parsed.end() || live == parsed.end() || !api->is_string() || !live->is_string()) {
    return fail("apiOrigin and liveOrigin must be texts");
  }
  const std::string& http = api->get_ref<const std::string&>();
  const std::string& ws = live->get_ref<const std::string&>();
  const bool secure = is_host_source(http, "https") && is_host_source(ws, "wss");
  const bool loopback = is_host_source(http, "http") && is_host_source(ws, "ws");
  if (!secure && !loopback) return fail("expected https with wss, or http with ws, each as scheme://host[:port]");
  if (http.substr(http.find("://")) != ws.substr(ws.find("://"))) return fail("the two name different hosts");
  return {ApiOrigin{http, ws}, {}};
}

ContentSecurityPolicy build_content_security_policy(const ApiOrigin& api) {
  const std::string tiles = "https://*." + std::string(kTileDomain);
  return {
      {"default-src", {"'self'"}},
      {"connect-src", {"'self'", api.http_source, api.live_source, tiles}},
      {"img-src", {"'self'", "data:", "blob:", tiles}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
      {"font-src", {"'self'", "data:"}},
      // These three do not fall back to default-src: without them a base
      // element, a form's target or a plugin object could point anywhere.
      {"base-uri", {"'none'"}},
      {"form-action", {"'none'"}},
      {"object-src", {"'none'"}},
      // The page needs no frame and no worker: none of any origin may load, so no
      // document but the top one (which alone gets the bridge) ever runs here.
      {"frame-src", {"'none'"}},
      {"child-src", {"'none'"}},
      {"worker-src", {"'none'"}},
  };
}

bool is_own_page_uri(const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.starts_with(kPageOrigin) && (text.size() == kPageOrigin.size() || text[kPageOrigin.size()] == '/');
}

std::string format_policy(const ContentSecurityPolicy& policy) {
  std::string out;
  for (const PolicyDirective& directive : policy) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) {
      out += ' ';
      out += source;
    }
  }
  return out;
}

}  // namespace velmora
