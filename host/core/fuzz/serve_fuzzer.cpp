// Any bytes as a request path: always a file of the bundle, status 200, never a
// read outside the bundle.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bundle.hpp"
#include "core/embedded.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  static const ContentSecurityPolicy policy = build_content_security_policy(build_api_origin());
  const EmbeddedBundle& bundle = embedded_bundle();
  std::string_view path(reinterpret_cast<const char*>(data), size);
  std::optional<ServedFile> file = serve_request(bundle, path, policy);
  if (!file) std::abort();
  bool known = false;
  for (const BundleEntry& entry : bundle.entries) {
    if (entry.key == file->key) known = entry.size == file->body.size();
  }
  if (!known) std::abort();
  if (file->key.ends_with(".html") != file->content_security_policy.has_value()) std::abort();
  return 0;
}
