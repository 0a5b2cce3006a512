/*
 * Answers requests for the page's files from the brotli bundle compiled into the host.
 * serve_request normalizes the path, tries up to four keys in order and decompresses the first one
 * present. It picks the content type by sniffing for HTML before looking at the extension. HTML
 * documents also get a content security policy: the base policy plus that document's hash sources.
 * Entries are found by linear scan, and a failed decompression counts the same as a missing entry.
 */
#include "bundle.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {
namespace {

// Returns -1 for a non-hex character, so the caller leaves the % sequence as literal text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at `text[i]`, or 0 when invalid.
size_t utf8_sequence_length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char min_second = 0x80, max_second = 0xBF;
  // Leads C0 and C1 would only give overlong two-byte forms, and F5 and above lie past U+10FFFF,
  // so they fall to the invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 with a second byte below A0, or F0 below 90, would be an overlong encoding; F4 above 8F
    // would pass U+10FFFF.
    if (lead == 0xE0) min_second = 0xA0;
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < min_second || byte(i + 1) > max_second) return 0;
  for (size_t k = 2; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

std::string make_valid_utf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    size_t length = utf8_sequence_length(bytes, i);
    // Only the one bad byte is replaced and scanning resumes at the next, so e.g. bytes C3 41 give
    // U+FFFD then A.
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

const BundleEntry* find_entry(const EmbeddedBundle& bundle, std::string_view key) {
  for (const BundleEntry& entry : bundle.entries) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool looks_like_html(const std::vector<std::uint8_t>& body) {
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  auto starts_with_ci = [&](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
  };
  return starts_with_ci("<!doctype html") || starts_with_ci("<html");
}

std::string content_type_for(std::string_view path, const std::vector<std::uint8_t>& body) {
  // Sniffing the body lets a fallback to /index.html be served as text/html even when the
  // requested path ends in .css or .js.
  if (looks_like_html(body)) return "text/html";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".js")) return "text/javascript";
  return "application/octet-stream";
}

}  // namespace

std::string normalize_request_path(std::string_view raw_path) {
  if (ends_with(raw_path, "/")) raw_path.remove_suffix(1);
  std::string decoded;
  decoded.reserve(raw_path.size());
  for (size_t i = 0; i < raw_path.size(); ++i) {
    // Decoding needs two characters after the '%'; "%2F" becomes "/", while "%zz" or a trailing
    // "%4" stays as typed.
    if (raw_path[i] == '%' && i + 2 < raw_path.size()) {
      int high = hex_value(raw_path[i + 1]);
      int low = hex_value(raw_path[i + 2]);
      if (high >= 0 && low >= 0) {
        // Decoded bytes may form any sequence, including invalid UTF-8, which make_valid_utf8
        // repairs afterwards.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += raw_path[i];
  }
  return make_valid_utf8(decoded);
}

std::optional<std::vector<std::uint8_t>> decompress_entry(const EmbeddedBundle& bundle, std::string_view key) {
  const BundleEntry* entry = find_entry(bundle, key);
  if (entry == nullptr) return std::nullopt;
  // The output is sized to the recorded uncompressed size; a stream that decodes to any other
  // length is treated as corrupt.
  std::vector<std::uint8_t> out(entry->size);
  size_t decoded_size = out.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(entry->compressed.size(), entry->compressed.data(), &decoded_size, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry->size) return std::nullopt;
  return out;
}

ContentSecurityPolicy document_policy(const EmbeddedBundle& bundle, std::string_view document_key,
                                      const ContentSecurityPolicy& base) {
  ContentSecurityPolicy policy = base;
  for (const HashSource& hash : bundle.hash_sources) {
    if (hash.document_key != document_key) continue;
    std::string_view name = hash.kind == HashSourceKind::Script ? "script-src" : "style-src";
    auto directive = std::find_if(policy.begin(), policy.end(), [&](const PolicyDirective& d) { return d.name == name; });
    if (directive == policy.end()) {
      policy.push_back({std::string(name), {}});
      directive = std::prev(policy.end());
    }
    auto& sources = directive->sources;
    // 'self' is put first when missing, so a directive created here, or one lacking it, still lets
    // the document load its own files; one hash is appended per matching source.
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.insert(sources.begin(), "'self'");
    sources.emplace_back(hash.source);
  }
  return policy;
}

std::optional<ServedFile> serve_request(const EmbeddedBundle& bundle, std::string_view raw_path,
                                        const ContentSecurityPolicy& policy) {
  std::string path = normalize_request_path(raw_path);
  // Example: "/app/" becomes "/app" and tries "/app", "/app.html", "/app/index.html", then
  // "/index.html"; an empty path starts from "/index.html" itself.
  std::string key = path.empty() ? "/index.html" : path;
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    std::optional<std::vector<std::uint8_t>> body = decompress_entry(bundle, candidate);
    if (!body) continue;
    ServedFile file;
    file.key = candidate;
    file.content_type = content_type_for(path, *body);
    // Only candidates ending in .html get a policy, keyed by the candidate found, not the
    // requested path.
    if (ends_with(candidate, ".html")) file.content_security_policy = format_policy(document_policy(bundle, candidate, policy));
    file.body = std::move(*body);
    return file;
  }
  return std::nullopt;
}

}  // namespace velmora
