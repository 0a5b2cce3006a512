/*
 * Checks the API origin given as VELMORA_API_ORIGIN, builds the page's Content Security Policy
 * from it, formats that policy as header text, and lists the granted service commands.
 * parse_api_origin splits off the scheme, validates the authority with authority_host, and allows
 * http only for a loopback host. An accepted origin yields an http form and a websocket form, and
 * both go into connect-src.
 */
#include "config.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace velmora {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 out of tolower's undefined range.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool is_ipv4_loopback(std::string_view host) {
  int parts = 0;
  size_t start = 0;
  // A trailing dot yields an empty last part, which is refused: "127.0.0.1." is false.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    std::string_view part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || ptr != part.data() + part.size() || value > 255) return false;
    if (parts == 0 && value != 127) return false;
    ++parts;
    start = end + 1;
    if (end == host.size()) break;
  }
  // The count must be exactly four, so "127.0.0.1.5" is refused.
  return parts == 4;
}

bool is_loopback(std::string_view host) {
  // These are exact matches, made against the host already lowercased by authority_host.
  return host == "localhost" || host == "[::1]" || is_ipv4_loopback(host);
}

bool valid_host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Returns the host part of "host[:port]" or nothing when the authority is malformed.
std::optional<std::string> authority_host(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  // The brackets stay in host, so "[::1]" compares as written.
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':' || rest.size() == 1) return std::nullopt;
      port = rest.substr(1);
    }
    for (char c : host.substr(1, host.size() - 2)) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    }
  } else {
    // Only the first colon splits; "a:b:c" leaves port "b:c", which fails the full-length check
    // below.
    size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return std::nullopt;
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), valid_host_char)) return std::nullopt;
  }
  if (!port.empty()) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // For example, "host:8080" passes, "host:0" and "host:70000" are refused, and "host:" was
    // already refused above.
    if (ec != std::errc() || ptr != port.data() + port.size() || value < 1 || value > 65535) return std::nullopt;
  }
  return lower(host);
}

}  // namespace

ApiOriginResult parse_api_origin(std::string_view text) {
  auto fail = [&](std::string_view why) {
    return ApiOriginResult{std::nullopt, "VELMORA_API_ORIGIN \"" + std::string(text) + "\" is not usable: " + std::string(why)};
  };
  size_t sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return fail("expected scheme://host[:port]");
  std::string scheme = lower(text.substr(0, sep));
  std::string_view authority = text.substr(sep + 3);
  if (authority.find_first_of("/?#") != std::string_view::npos) return fail("a path, query or fragment is not allowed");
  if (authority.find('@') != std::string_view::npos) return fail("user information is not allowed");
  std::optional<std::string> host = authority_host(authority);
  if (!host) return fail("the host is not valid");
  std::string lowered_authority = lower(authority);
  if (scheme == "https") {
    return {ApiOrigin{"https://" + lowered_authority, "wss://" + lowered_authority}, {}};
  }
  if (scheme == "http") {
    if (!is_loopback(*host)) return fail("http is allowed only for a loopback host; use https");
    return {ApiOrigin{"http://" + lowered_authority, "ws://" + lowered_authority}, {}};
  }
  // Any other scheme, ws and wss included, is refused.
  return fail("the scheme \"" + scheme + "\" is not allowed; use https");
}

ContentSecurityPolicy build_content_security_policy(const ApiOrigin& api) {
  // The wildcard matches subdomains of the tile domain only, not the domain itself.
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
  };
}

// For example, {default-src: 'self'} and {img-src: 'self', data:} give "default-src 'self';
// img-src 'self' data:"; a directive with no sources gives just its name.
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

const std::vector<std::string_view>& granted_service_commands() {
  // The list is built once, on the first call; the views point at string literals and so stay
  // valid.
  static const std::vector<std::string_view> granted{
      "plugin:notification|is_permission_granted",
      "plugin:notification|request_permission",
      "plugin:notification|notify",
      "plugin:dialog|message",
  };
  return granted;
}

}  // namespace velmora
