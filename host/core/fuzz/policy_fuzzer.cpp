// Any text as the page build's record of the API origins: either a clear
// refusal or a policy whose sources cannot smuggle in another directive or source.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  BuildOriginsResult result = read_build_origins(text);
  if (!result.origin) {
    if (result.error.empty()) std::abort();
    return 0;
  }
  for (const std::string* source : {&result.origin->http_source, &result.origin->live_source}) {
    for (char c : *source) {
      auto u = static_cast<unsigned char>(c);
      if (u <= 0x20 || u >= 0x7f || c == ';' || c == ',' || c == '\'' || c == '"') std::abort();
    }
    std::string_view rest(*source);
    rest.remove_prefix(rest.find("://") + 3);
    if (rest.empty() || rest.find_first_of("/?#@") != std::string_view::npos) std::abort();
  }
  const std::string policy = format_policy(build_content_security_policy(*result.origin));
  size_t directives = 1;
  for (char c : policy) directives += c == ';';
  if (directives != 12) std::abort();
  return 0;
}
