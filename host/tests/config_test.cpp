/*
 * Checks the configuration rules: which API origins `parse_api_origin` accepts and how it
 * normalises them, the exact Content-Security-Policy text that `build_content_security_policy` and
 * `format_policy` produce for an origin, and the exact list from `granted_service_commands`. The
 * origin test is table-driven, one row per input, and each row is checked for either a refusal or
 * the two normalised sources.
 */
#include <gtest/gtest.h>

#include "config.hpp"

namespace velmora {
namespace {

// One row of the table: the input, the expected http(s) source and the expected ws(s) source; both
// are null in a refused row.
struct OriginCase {
  const char* text;
  const char* http;  // nullptr when refused
  const char* live;
};

TEST(ApiOrigin, AcceptsHttpsAnywhereAndHttpOnlyOnLoopback) {
  const OriginCase cases[] = {
      {"https://api.example.org", "https://api.example.org", "wss://api.example.org"},
      {"HTTPS://API.Example.org:8443", "https://api.example.org:8443", "wss://api.example.org:8443"},
      {"http://127.0.0.1:8787", "http://127.0.0.1:8787", "ws://127.0.0.1:8787"},
      {"http://127.9.0.1", "http://127.9.0.1", "ws://127.9.0.1"},
      {"http://localhost:3000", "http://localhost:3000", "ws://localhost:3000"},
      {"http://[::1]:8787", "http://[::1]:8787", "ws://[::1]:8787"},
      {"http://api.example.org", nullptr, nullptr},
      {"http://128.0.0.1", nullptr, nullptr},
      {"http://127.0.0.1.example.org", nullptr, nullptr},
      {"https://api.example.org/", nullptr, nullptr},
      {"https://api.example.org/v1", nullptr, nullptr},
      {"https://api.example.org?x=1", nullptr, nullptr},
      {"https://api.example.org#top", nullptr, nullptr},
      {"https://user@api.example.org", nullptr, nullptr},
      {"https://api.example.org:", nullptr, nullptr},
      {"https://api.example.org:99999", nullptr, nullptr},
      {"ftp://api.example.org", nullptr, nullptr},
      {"wss://api.example.org", nullptr, nullptr},
      {"api.example.org", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"https://", nullptr, nullptr},
      {"https://exa mple.org", nullptr, nullptr},
  };
  for (const OriginCase& c : cases) {
    // One test runs every row, so each failure message names the input that caused it.
    SCOPED_TRACE(c.text);
    ApiOriginResult result = parse_api_origin(c.text);
    if (c.http == nullptr) {
      EXPECT_FALSE(result.origin);
      // A refusal must name the environment variable in its message.
      EXPECT_NE(result.error.find("VELMORA_API_ORIGIN"), std::string::npos);
    } else {
      // ASSERT, not EXPECT: the origin is dereferenced next, and the parser's error is printed if
      // it refused.
      ASSERT_TRUE(result.origin) << result.error;
      EXPECT_EQ(result.origin->http_source, c.http);
      EXPECT_EQ(result.origin->live_source, c.live);
    }
  }
}

// The whole string is compared, so directive order, source order and the "; " separators are all
// fixed; the origin's two sources sit in connect-src between 'self' and the tile servers.
TEST(ContentSecurityPolicy, ListsEveryDirectiveInOrder) {
  ApiOrigin origin{"https://api.example.org", "wss://api.example.org"};
  EXPECT_EQ(format_policy(build_content_security_policy(origin)),
            "default-src 'self'; "
            "connect-src 'self' https://api.example.org wss://api.example.org https://*.tile.openstreetmap.org; "
            "img-src 'self' data: blob: https://*.tile.openstreetmap.org; "
            "style-src 'self' 'unsafe-inline'; "
            "script-src 'self'; "
            "font-src 'self' data:; "
            "base-uri 'none'; "
            "form-action 'none'; "
            "object-src 'none'");
}

// Order and count both matter: adding, dropping or reordering a command fails.
TEST(Permissions, GrantsExactlyTheNotificationAndDialogCommands) {
  EXPECT_EQ(granted_service_commands(), std::vector<std::string_view>({
                                            "plugin:notification|is_permission_granted",
                                            "plugin:notification|request_permission",
                                            "plugin:notification|notify",
                                            "plugin:dialog|message",
                                        }));
}

}  // namespace
}  // namespace velmora
