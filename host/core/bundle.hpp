// The page's three files, carried brotli-compressed inside the executable, and
// the rules by which a request under the host's scheme is answered. Pure logic:
// no toolkit here, so it can be tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config.hpp"

namespace velmora {

struct BundleEntry {
  std::string_view key;  // absolute path, e.g. "/index.html"
  std::span<const std::uint8_t> compressed;
  std::size_t size;  // uncompressed size
};

enum class HashSourceKind { Script, Style };

struct HashSource {
  std::string_view document_key;
  HashSourceKind kind;
  std::string_view source;  // e.g. "'sha256-...'"
};

struct EmbeddedBundle {
  std::span<const BundleEntry> entries;
  std::span<const HashSource> hash_sources;
};

// The bundle generated at build time from the page's build output.
const EmbeddedBundle& embedded_bundle();

struct ServedFile {
  std::string key;  // the key that was found
  std::string content_type;
  std::optional<std::string> content_security_policy;
  std::vector<std::uint8_t> body;
};

// Removes one trailing "/", then percent-decodes as UTF-8 (invalid sequences
// become U+FFFD). An empty result means the document.
std::string normalize_request_path(std::string_view raw_path);

// Decompresses one entry; nothing when it is missing or its data is corrupt.
std::optional<std::vector<std::uint8_t>> decompress_entry(const EmbeddedBundle& bundle, std::string_view key);

// Answers a request path: the file, or a fallback ending with the document.
// Nothing only when not even the document can be served.
std::optional<ServedFile> serve_request(const EmbeddedBundle& bundle, std::string_view raw_path,
                                        const ContentSecurityPolicy& policy);

// The policy of one document: the base policy with its hash sources added.
ContentSecurityPolicy document_policy(const EmbeddedBundle& bundle, std::string_view document_key,
                                      const ContentSecurityPolicy& base);

}  // namespace velmora
