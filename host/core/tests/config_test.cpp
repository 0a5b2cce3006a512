/*
 * Tests the build configuration. read_build_origins takes apiOrigin and liveOrigin from a JSON
 * object and accepts only a matching http/ws or https/wss pair on one plain host.
 * build_content_security_policy lays out a fixed list of directives around that pair, and
 * is_own_page_uri recognizes only the app's own scheme and host.
 */
#include <gtest/gtest.h>

#include "core/config.hpp"

namespace velmora {
namespace {

TEST(BuildOrigins, TakesThePageBuildsOriginsAndRefusesAnythingButPlainHostSources) {
  struct Case {
    const char* json;
    const char* http;  // nullptr when refused
    const char* live;
  };
  // Accepted pairs share host and port and pair http with ws or https with wss. Refused ones mix
  // secure and plain schemes or differ in host. Others carry a path or a semicolon that would
  // start a new directive, use an upper-case host, have no host or another scheme, lack a field or
  // hold a non-string, or are not a JSON object.
  const Case cases[] = {
      {R"({"apiOrigin":"https://api.example.org","liveOrigin":"wss://api.example.org"})", "https://api.example.org",
       "wss://api.example.org"},
      {R"({"apiOrigin":"http://127.0.0.1:8787","liveOrigin":"ws://127.0.0.1:8787"})", "http://127.0.0.1:8787",
       "ws://127.0.0.1:8787"},
      {R"({"apiOrigin":"http://[::1]:8787","liveOrigin":"ws://[::1]:8787"})", "http://[::1]:8787", "ws://[::1]:8787"},
      {R"({"apiOrigin":"https://a.org","liveOrigin":"ws://a.org"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://a.org","liveOrigin":"wss://b.org"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://a.org; script-src *","liveOrigin":"wss://a.org"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://a.org/x","liveOrigin":"wss://a.org/x"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://A.org","liveOrigin":"wss://A.org"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://","liveOrigin":"wss://"})", nullptr, nullptr},
      {R"({"apiOrigin":"ftp://a.org","liveOrigin":"wss://a.org"})", nullptr, nullptr},
      {R"({"apiOrigin":"https://a.org"})", nullptr, nullptr},
      {R"({"apiOrigin":1,"liveOrigin":"wss://a.org"})", nullptr, nullptr},
      {R"(["https://a.org","wss://a.org"])", nullptr, nullptr},
      {"https://a.org", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    BuildOriginsResult result = read_build_origins(c.json);
    if (c.http == nullptr) {
      EXPECT_FALSE(result.origin);
      // Every refusal, whatever its cause, tells the reader to build the page again.
      EXPECT_NE(result.error.find("build the page again"), std::string::npos) << result.error;
    } else {
      ASSERT_TRUE(result.origin) << result.error;
      EXPECT_EQ(result.origin->http_source, c.http);
      EXPECT_EQ(result.origin->live_source, c.live);
    }
  }
}

TEST(ContentSecurityPolicy, ListsEveryDirectiveInOrder) {
  ApiOrigin origin{"https://api.example.org", "wss://api.example.org"};
  // Both origins appear only in connect-src, after 'self' and before the map tile host. Every
  // directive outside connect-src is the same whatever origin is given.
  EXPECT_EQ(format_policy(build_content_security_policy(origin)),
            "default-src 'self'; "
            "connect-src 'self' https://api.example.org wss://api.example.org https://*.tile.openstreetmap.org; "
            "img-src 'self' data: blob: https://*.tile.openstreetmap.org; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; "
            "font-src 'self' data:; "
            "base-uri 'none'; "
            "form-action 'none'; "
            "object-src 'none'; "
            "frame-src 'none'; "
            "child-src 'none'; "
            "worker-src 'none'");
}

TEST(PageOrigin, OnlyTheAppsOwnOriginIsItsPage) {
  EXPECT_TRUE(is_own_page_uri("velmora://localhost"));
  EXPECT_TRUE(is_own_page_uri("velmora://localhost/index.html#/report"));
  // A truncated host, a longer host, an explicit port, another scheme, about:blank and the empty
  // string are all refused, and a null pointer is refused as well.
  for (const char* uri : {"velmora://localhost.example.org/index.html", "velmora://localhost:80/index.html",
                          "velmora://localhos", "https://localhost/index.html", "about:blank", ""}) {
    EXPECT_FALSE(is_own_page_uri(uri)) << uri;
  }
  EXPECT_FALSE(is_own_page_uri(nullptr));
}

}  // namespace
}  // namespace velmora
