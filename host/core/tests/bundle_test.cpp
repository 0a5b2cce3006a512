/*
 * Tests serving the embedded web bundle. Entries hold Brotli-compressed files with their
 * uncompressed sizes. serve_request normalizes the request path, picks the stored file or falls
 * back to /index.html, and decompresses it; for HTML only, it attaches a content security policy
 * extended with the bundle's hash sources. The fixture compresses small texts at test time, and
 * the last two tests check the real bundle built into the executable.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bundle.hpp"
#include "core/embedded.hpp"

namespace velmora {
namespace {

constexpr std::string_view kHtml = "<!DOCTYPE html><html lang=\"en\"><body><div id=\"root\"></div></body></html>";
constexpr std::string_view kScript = "console.log('page');";
constexpr std::string_view kStyle = "body{margin:0}";

// Compresses at quality 5 into a buffer of the worst-case size. The buffer is then shrunk to the
// size that BrotliEncoderCompress reports back through its in-out size argument.
std::vector<std::uint8_t> brotli(std::string_view text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// A small bundle shaped like the real one, plus a deliberately corrupt entry.
class FixtureBundle : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> html = brotli(kHtml), script = brotli(kScript), style = brotli(kStyle);
  // garbage stands in for the compressed bytes of /broken.js, which claims 100 bytes, so serving
  // that path must fall back to the document.
  std::vector<std::uint8_t> garbage{1, 2, 3, 4};
  std::vector<BundleEntry> entries{
      {"/index.html", html, kHtml.size()},
      {"/assets/index-abc.js", script, kScript.size()},
      {"/assets/index-abc.css", style, kStyle.size()},
      {"/broken.js", garbage, 100},
  };
  std::vector<HashSource> hashes{{"/index.html", HashSourceKind::Script, "'sha256-HASH='"}};
  EmbeddedBundle bundle{entries, hashes};
  ContentSecurityPolicy policy = build_content_security_policy({"https://api.example.org", "wss://api.example.org"});

  std::string body_of(const ServedFile& file) { return std::string(file.body.begin(), file.body.end()); }
};

TEST_F(FixtureBundle, ServesEveryPathWithTheRightFileAndType) {
  struct Case {
    const char* path;
    const char* key;
    const char* type;
  };
  // A path that does not name a stored, readable file gets /index.html. That covers unknown
  // routes, missing assets, percent-encoded dot segments, malformed escapes, invalid UTF-8 and the
  // corrupt entry. Percent escapes are decoded and a trailing slash dropped before lookup, so
  // %69ndex finds index.
  const Case cases[] = {
      {"", "/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/incidents", "/index.html", "text/html"},
      {"/incidents/42/", "/index.html", "text/html"},
      {"/assets/index-abc.js", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.js/", "/assets/index-abc.js", "text/javascript"},
      {"/assets/index-abc.css", "/assets/index-abc.css", "text/css"},
      {"/assets/%69ndex-abc.css", "/assets/index-abc.css", "text/css"},
      {"/missing.png", "/index.html", "text/html"},
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html"},
      {"/%zz%", "/index.html", "text/html"},
      {"/%", "/index.html", "text/html"},
      {"/%ff%fe", "/index.html", "text/html"},
      {"/\xc3\x28", "/index.html", "text/html"},
      {"/broken.js", "/index.html", "text/html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::optional<ServedFile> file = serve_request(bundle, c.path, policy);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->key, c.key);
    EXPECT_EQ(file->content_type, c.type);
    // Only responses for .html keys carry a policy.
    EXPECT_EQ(file->content_security_policy.has_value(), std::string_view(c.key).ends_with(".html"));
  }
}

TEST_F(FixtureBundle, ServesTheStoredBytesUnchanged) {
  EXPECT_EQ(body_of(*serve_request(bundle, "/", policy)), kHtml);
  EXPECT_EQ(body_of(*serve_request(bundle, "/assets/index-abc.js", policy)), kScript);
  EXPECT_EQ(body_of(*serve_request(bundle, "/assets/index-abc.css", policy)), kStyle);
}

TEST_F(FixtureBundle, DocumentPolicyAddsTheScriptHashAndKeepsEveryOtherDirective) {
  std::optional<ServedFile> file = serve_request(bundle, "/", policy);
  ASSERT_TRUE(file && file->content_security_policy);
  // The expected header is the base policy with the hash appended to script-src alone and every
  // directive kept in its place.
  ContentSecurityPolicy expected = policy;
  for (PolicyDirective& directive : expected) {
    if (directive.name == "script-src") directive.sources.push_back("'sha256-HASH='");
  }
  EXPECT_EQ(*file->content_security_policy, format_policy(expected));
  EXPECT_NE(file->content_security_policy->find("script-src 'self' 'sha256-HASH='"), std::string::npos);
}

TEST_F(FixtureBundle, StyleHashesGoToStyleSrcAndSelfIsAddedWhenMissing) {
  hashes = {{"/index.html", HashSourceKind::Style, "'sha256-STYLE='"}};
  bundle = EmbeddedBundle{entries, hashes};
  // bare has no 'self' in style-src, so document_policy puts 'self' first, then the existing
  // source, then the style hash.
  ContentSecurityPolicy bare{{"default-src", {"'self'"}}, {"style-src", {"'unsafe-inline'"}}};
  EXPECT_EQ(format_policy(document_policy(bundle, "/index.html", bare)),
            "default-src 'self'; style-src 'self' 'unsafe-inline' 'sha256-STYLE='");
}

TEST_F(FixtureBundle, NothingWhenEvenTheDocumentIsUnreadable) {
  // With the document itself corrupt there is nothing left to fall back to, so / gets nothing
  // while an intact asset is still served.
  entries[0].compressed = garbage;
  bundle = EmbeddedBundle{entries, hashes};
  EXPECT_FALSE(serve_request(bundle, "/", policy));
  EXPECT_TRUE(serve_request(bundle, "/assets/index-abc.js", policy));
}

TEST(RequestPath, DecodesPercentSequencesAndRepairsInvalidUtf8) {
  // Escapes decode in either letter case, and incomplete or non-hex escapes stay literal. Decoded
  // bytes that are not valid UTF-8 become U+FFFD, three of them for the three-byte surrogate. One
  // trailing slash is dropped, so // becomes / and / becomes empty.
  EXPECT_EQ(normalize_request_path("/a%20b/"), "/a b");
  EXPECT_EQ(normalize_request_path("/%41%4a%4B"), "/AJK");
  EXPECT_EQ(normalize_request_path("/%zz"), "/%zz");
  EXPECT_EQ(normalize_request_path("/%4"), "/%4");
  EXPECT_EQ(normalize_request_path("/%ff"), "/\xEF\xBF\xBD");
  EXPECT_EQ(normalize_request_path("/%e2%82%ac"), "/\xE2\x82\xAC");
  EXPECT_EQ(normalize_request_path("/%ed%a0%80"), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a surrogate
  EXPECT_EQ(normalize_request_path("//"), "/");
  EXPECT_EQ(normalize_request_path("/"), "");
}

// The real bundle built into the executable.
TEST(EmbeddedBundle, HoldsTheDocumentStylesheetAndScriptModule) {
  const EmbeddedBundle& real = embedded_bundle();
  // The real bundle must have exactly three entries and one hash source. Each served body must
  // match its recorded size, and every script must be referenced from the document by its src.
  ASSERT_EQ(real.entries.size(), 3u);
  ContentSecurityPolicy policy = build_content_security_policy(build_api_origin());
  std::optional<ServedFile> document = serve_request(real, "/", policy);
  ASSERT_TRUE(document);
  std::string html(document->body.begin(), document->body.end());
  EXPECT_NE(html.find("<title>VELMORA</title>"), std::string::npos);
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
  ASSERT_EQ(real.hash_sources.size(), 1u);
  EXPECT_NE(document->content_security_policy->find(std::string(real.hash_sources[0].source)), std::string::npos);
  for (const BundleEntry& entry : real.entries) {
    std::optional<ServedFile> file = serve_request(real, entry.key, policy);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->key, entry.key);
    EXPECT_EQ(file->body.size(), entry.size);
    if (entry.key.ends_with(".js")) {
      EXPECT_EQ(file->content_type, "text/javascript");
      EXPECT_FALSE(file->content_security_policy);
      EXPECT_NE(html.find("src=\"" + std::string(entry.key) + "\""), std::string::npos);
    }
  }
}

TEST(EmbeddedBundle, CarriesThePageScriptsAndA32PixelIcon) {
  for (const char* key : {"/bridge.js", "/notification.js", "/dialog.js"}) {
    // The page scripts are a separate bundle, and each of the three keys must decompress. The icon
    // is 32 by 32 pixels at four bytes each, 4096 bytes in all.
    EXPECT_TRUE(decompress_entry(embedded_page_scripts(), key)) << key;
  }
  EXPECT_EQ(window_icon_rgba().size(), 32u * 32u * 4u);
}

}  // namespace
}  // namespace velmora
