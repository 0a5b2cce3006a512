// The host's build-time configuration: identity, the window and the content
// security policy. Nothing here is read at run time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
};

struct HostConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view package_name;
  std::string_view package_description;
  WindowConfig window;
};

inline constexpr HostConfig kHostConfig{
    .product_name = "VELMORA",
    .version = "0.1.0",
    .identifier = "com.velmora.desktop",
    .package_name = "velmora-desktop",
    .package_description = "VELMORA desktop application",
    .window = {.label = "main", .title = "VELMORA", .width = 1280, .height = 800, .min_width = 960, .min_height = 640},
};

// The scheme and fixed host under which the page is served; its origin is 'self'.
inline constexpr std::string_view kPageScheme = "velmora";
inline constexpr std::string_view kPageOrigin = "velmora://localhost";

// True for URLs of the page's own origin (null is none), the only ones the view may show.
bool is_own_page_uri(const char* uri);

// The map tiles come from every subdomain of this domain, over https only.
inline constexpr std::string_view kTileDomain = "tile.openstreetmap.org";

struct ApiOrigin {
  std::string http_source;  // e.g. "https://api.example.org"
  std::string live_source;  // the same host with wss (or ws for loopback http)
};

// Reads the origins that the page build recorded after checking the build
// setting VELMORA_API_ORIGIN (scripts/api-origin.mjs is the one place that
// parses it): {"apiOrigin": ..., "liveOrigin": ...}. Only their shape is
// checked here, so that nothing but a plain host source can reach the policy.
struct BuildOriginsResult {
  std::optional<ApiOrigin> origin;
  std::string error;
};
BuildOriginsResult read_build_origins(std::string_view json_text);

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};
using ContentSecurityPolicy = std::vector<PolicyDirective>;

ContentSecurityPolicy build_content_security_policy(const ApiOrigin& api);
std::string format_policy(const ContentSecurityPolicy& policy);

}  // namespace velmora
