// The host's boundary: what the policy lets run, and who may reach `invoke`.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "process_tree.hpp"

namespace velmora::testing {
namespace {

std::vector<std::uint8_t> brotli(const std::string& text) {
  size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::vector<std::uint8_t> out(size);
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& text) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(text.data()), static_cast<gssize>(text.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + encoded + "'";
  g_free(encoded);
  return source;
}

// A test build of the page: a document with an injected inline script and an
// inline event handler beside its real module script.
class InjectedDocument : public HostFixture {
 protected:
  const std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>T</title>"
      "<script>window.__inline = 'ran';</script>"
      "<script type=\"module\" crossorigin src=\"/assets/app.js\"></script></head>"
      "<body><div id=\"root\" onclick=\"window.__handler='ran'\"></div></body></html>";
  const std::string module =
      "window.__module = 'ran';"
      "try { eval('1'); window.__eval = 'ran'; } catch (e) { window.__eval = 'blocked'; }"
      "try { new Function('return 1')(); window.__function = 'ran'; } catch (e) { window.__function = 'blocked'; }"
      "document.getElementById('root').click();";
  std::vector<std::uint8_t> html_data = brotli(html), module_data = brotli(module);
  std::vector<BundleEntry> entries{{"/index.html", html_data, html.size()},
                                   {"/assets/app.js", module_data, module.size()}};
  std::string hash = sha256_source(module);
  std::vector<HashSource> hashes{{"/index.html", HashSourceKind::Script, hash}};
  EmbeddedBundle bundle{entries, hashes};

  void SetUp() override { load(bundle); }
};

TEST_F(InjectedDocument, OnlyTheHashedModuleRunsNoInlineScriptNoEval) {
  ScriptResult seen = run(
      "for (let i = 0; i < 100 && !window.__module; i++) await new Promise(r => setTimeout(r, 10));"
      "return [window.__module, window.__inline ?? 'blocked', window.__handler ?? 'blocked', window.__eval,"
      " window.__function];");
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.value, nlohmann::json({"ran", "blocked", "blocked", "blocked", "blocked"}));
}

TEST_F(InjectedDocument, EveryDocumentResponseCarriesThePolicyFallbacksIncluded) {
  ScriptResult headers = run(
      "const out = {}; for (const path of ['/', '/index.html', '/incidents', '/missing.png', '/%2e%2e/x']) {"
      "  const reply = await fetch(path); out[path] = [reply.status, reply.headers.get('content-type'),"
      "  reply.headers.get('content-security-policy')]; } return out;");
  ASSERT_TRUE(headers.ok) << headers.error;
  for (const auto& [path, reply] : headers.value.items()) {
    SCOPED_TRACE(path);
    EXPECT_EQ(reply[0], 200);
    EXPECT_EQ(reply[1], "text/html");
    ASSERT_TRUE(reply[2].is_string());
    EXPECT_NE(reply[2].get<std::string>().find("script-src 'self' " + hash), std::string::npos);
  }
  ScriptResult script = run("const r = await fetch('/assets/app.js'); return [r.headers.get('content-type'),"
                            " r.headers.get('content-security-policy')];");
  EXPECT_EQ(script.value, nlohmann::json({"text/javascript", nullptr}));
}

class ForeignPage : public HostFixture {};

TEST_F(ForeignPage, FramesOfOtherOriginsNeverLoad) {
  ScriptResult framed = run(
      "const frame = document.createElement('iframe'); frame.src = 'https://example.org/';"
      "document.body.appendChild(frame); await new Promise(r => setTimeout(r, 500));"
      "try { return frame.contentWindow.location.href; } catch (e) { return 'cross-origin'; }");
  ASSERT_TRUE(framed.ok) << framed.error;
  EXPECT_NE(framed.value, "https://example.org/");
  EXPECT_NE(framed.value, "cross-origin") << "a foreign document loaded in a frame";
}

TEST_F(ForeignPage, ADocumentOfAnotherOriginCannotReachTheHost) {
  // As if a navigation had got through: with the navigation rule switched off,
  // the view shows a document of another origin.
  ASSERT_EQ(g_signal_handlers_block_matched(view(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, app_->main_window()),
            1u);
  webkit_web_view_load_html(view(),
                            "<html><body><script>"
                            "window.__hasBridge = typeof window.__VELMORA_HOST__;"
                            "window.webkit.messageHandlers.velmora.postMessage("
                            "JSON.stringify({cmd: 'plugin:notification|is_permission_granted', args: {}}))"
                            ".then(r => { window.__reply = r; }, e => { window.__reply = 'rejected: ' + e; });"
                            "</script></body></html>",
                            "https://evil.example/");
  ASSERT_TRUE(spin_until([&] { return run("return location.href;").value == "https://evil.example/"; }));
  ScriptResult seen = run(
      "for (let i = 0; i < 100 && window.__reply === undefined; i++) await new Promise(r => setTimeout(r, 10));"
      "return [window.__hasBridge, window.__reply];");
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.value[0], "undefined") << seen.value.dump();
  EXPECT_EQ(seen.value[1], R"({"err":"invoke refused"})");
}

class WebSandbox : public HostFixture {};

TEST_F(WebSandbox, TheWebProcessRunsInItsOwnNamespaces) {
  std::vector<pid_t> web = descendants_named(getpid(), "WebKitWebProces");
  ASSERT_FALSE(web.empty()) << "no web process found under the test process";
  const pid_t self = getpid();
  // Root needs no user namespace for the others; a user cannot have them without one.
  std::vector<const char*> kinds{"mnt", "pid", "net"};
  if (geteuid() != 0) kinds.push_back("user");
  for (pid_t pid : web) {
    for (const char* kind : kinds) {
      SCOPED_TRACE(std::string(kind) + " of web process " + std::to_string(pid));
      const std::string theirs = namespace_of(pid, kind);
      ASSERT_FALSE(theirs.empty());
      EXPECT_NE(theirs, namespace_of(self, kind));
    }
  }
  // The page still works inside it.
  EXPECT_EQ(run("return location.origin;").value, "velmora://localhost");
}

}  // namespace
}  // namespace velmora::testing
