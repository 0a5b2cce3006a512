// The host's boundary: what the policy lets run, and who may reach `invoke`.
#include <brotli/encode.h>
#include <libsoup/soup.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "process_tree.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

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

// A real server on loopback whose page a frame could show if the policy let it.
class LoopbackPage {
 public:
  LoopbackPage() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, +[](SoupServer*, SoupServerMessage* message, const char*, GHashTable*,
                                                  gpointer self) {
      ++static_cast<LoopbackPage*>(self)->requests;
      static constexpr char kPage[] = "<!DOCTYPE html><p>a page of another server</p>";
      soup_server_message_set_status(message, 200, nullptr);
      soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage, sizeof kPage - 1);
    }, this, nullptr);
    g_autoptr(GError) error = nullptr;
    if (soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server_);
      origin = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
      url = origin + "/page";
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
  }
  ~LoopbackPage() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }

  // Fetched from the test process: the server answers anyone but the framed document.
  unsigned fetch_status() {
    g_autoptr(SoupSession) session = soup_session_new();
    g_autoptr(SoupMessage) message = soup_message_new("GET", url.c_str());
    bool done = false;
    soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, nullptr, +[](GObject* source, GAsyncResult* result, gpointer flag) {
      g_autoptr(GBytes) body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
      *static_cast<bool*>(flag) = true;
    }, &done);
    spin_until([&] { return done; }, 5000);
    return soup_message_get_status(message);
  }

  std::string origin, url;
  int requests = 0;

 private:
  SoupServer* server_ = nullptr;
};

TEST_F(ForeignPage, AFrameOfAnotherServerIsStoppedByThePolicy) {
  LoopbackPage server;
  ASSERT_FALSE(server.url.empty());
  ASSERT_EQ(server.fetch_status(), 200u);
  ASSERT_EQ(server.requests, 1);

  ScriptResult violation = run(
      "const seen = new Promise(resolve => document.addEventListener('securitypolicyviolation',"
      "  e => resolve({ directive: e.effectiveDirective, blocked: e.blockedURI }), { once: true }));"
      "const frame = document.createElement('iframe'); frame.src = " + json(server.url).dump() + ";"
      "document.body.appendChild(frame);"
      "return await Promise.race([seen, new Promise(r => setTimeout(() => r('no violation'), 5000))]);");
  ASSERT_TRUE(violation.ok) << violation.error;
  // A report names only the origin of a blocked address of another origin.
  EXPECT_EQ(violation.value, json({{"directive", "frame-src"}, {"blocked", server.origin}}));
  spin_for(300);
  EXPECT_EQ(server.requests, 1) << "the frame reached the server";
}

TEST_F(ForeignPage, TheServedModuleHashesToThePolicysSource) {
  // The bytes the scheme serves, hashed in the page: the policy must name exactly their digest.
  ScriptResult hashed = run(
      "const src = document.querySelector('script[type=module]').getAttribute('src');"
      "const bytes = await (await fetch(src)).arrayBuffer();"
      "const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));"
      "const source = \"'sha256-\" + btoa(String.fromCharCode(...digest)) + \"'\";"
      "const policy = (await fetch('/')).headers.get('content-security-policy');"
      "const scripts = policy.split('; ').find(d => d.startsWith('script-src '));"
      "return { size: bytes.byteLength, source, scripts };");
  ASSERT_TRUE(hashed.ok) << hashed.error;
  EXPECT_GT(hashed.value["size"].get<int>(), 1000);
  EXPECT_EQ(hashed.value["scripts"], "script-src 'self' " + hashed.value["source"].get<std::string>());
}

TEST_F(ForeignPage, ADocumentOfAnotherOriginCannotReachTheHost) {
  // As if a navigation had got through: with the navigation rule switched off,
  // the view shows a document of another origin.
  const guint decide_policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  ASSERT_EQ(g_signal_handlers_block_matched(view(), static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                            decide_policy, 0, nullptr, nullptr, app_->main_window()),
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

// A test build of the page with a frame of its own origin: the policy lets it
// load, so only the bridge's binding stands between it and the host.
class FramedDocument : public HostFixture {
 protected:
  const std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>T</title>"
      "<script type=\"module\" src=\"/assets/app.js\"></script></head>"
      "<body><iframe src=\"/frame.html\"></iframe></body></html>";
  const std::string module = "window.__app = 'ran';";
  const std::string frame_html =
      "<!DOCTYPE html><html><head><script type=\"module\" src=\"/assets/frame.js\"></script></head></html>";
  // Posts straight to the channel, as a framed document of an attacker's would:
  // once bare, once with a guessed secret.
  const std::string frame_module =
      "const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;"
      "const notify = JSON.stringify({ cmd: 'plugin:notification|notify',"
      "  args: { options: { title: 'from the frame', body: '' } } });"
      "const post = (m) => channel.postMessage(m).then(r => r, e => 'rejected: ' + e);"
      "parent.__frame = { origin: location.origin, hasChannel: typeof channel, hasBridge: typeof window.__VELMORA_HOST__ };"
      "if (channel) Promise.all([post(notify), post('0'.repeat(64) + notify)])"
      "  .then(replies => { parent.__frame.replies = replies; });";
  std::vector<std::uint8_t> html_data = brotli(html), module_data = brotli(module),
                            frame_html_data = brotli(frame_html), frame_module_data = brotli(frame_module);
  std::vector<BundleEntry> entries{{"/index.html", html_data, html.size()},
                                   {"/assets/app.js", module_data, module.size()},
                                   {"/frame.html", frame_html_data, frame_html.size()},
                                   {"/assets/frame.js", frame_module_data, frame_module.size()}};
  std::string hash = sha256_source(module);
  std::vector<HashSource> hashes{{"/index.html", HashSourceKind::Script, hash}};
  EmbeddedBundle bundle{entries, hashes};

  void SetUp() override { load(bundle); }
};

TEST_F(FramedDocument, OnlyTheTopFramesBridgeReachesTheHost) {
  RecordingNotificationServer server;
  ASSERT_TRUE(server.holds_name());
  ScriptResult framed = run(
      "for (let i = 0; i < 300 && !(window.__frame && window.__frame.replies); i++)"
      "  await new Promise(r => setTimeout(r, 10));"
      "return window.__frame;");
  ASSERT_TRUE(framed.ok) << framed.error;
  // The premise: the frame is of the app's origin and can post to the channel.
  EXPECT_EQ(framed.value["origin"], "velmora://localhost") << framed.value.dump();
  EXPECT_EQ(framed.value["hasChannel"], "object") << framed.value.dump();
  EXPECT_EQ(framed.value["hasBridge"], "undefined");
  EXPECT_EQ(framed.value["replies"], json({R"({"err":"invoke refused"})", R"({"err":"invoke refused"})"}));

  // A script of the top document that posts to the channel itself is refused as well.
  ScriptResult direct = run(
      "return await window.webkit.messageHandlers.velmora.postMessage(JSON.stringify({"
      "  cmd: 'plugin:notification|notify', args: { options: { title: 'from a script', body: '' } } }));");
  ASSERT_TRUE(direct.ok) << direct.error;
  EXPECT_EQ(direct.value, R"({"err":"invoke refused"})");

  // The bridge itself still works, and only its call reached the desktop.
  ASSERT_TRUE(invoke("plugin:notification|notify", {{"options", {{"title", "through the bridge"}, {"body", ""}}}}).ok);
  ASSERT_TRUE(spin_until([&] { return !server.received().empty(); }));
  spin_for(300);
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].summary, "through the bridge");
}

class BridgeLimit : public HostFixture {
 protected:
  // Counts the messages of this test that reach the host's side of the channel, whoever answers them.
  static gboolean count_message(GSignalInvocationHint*, guint, const GValue* values, gpointer count) {
    // The page's own calls (its session restore) may cross the channel meanwhile: count only this test's.
    g_autofree gchar* text = jsc_value_to_string(JSC_VALUE(g_value_get_object(&values[1])));
    if (std::strstr(text, "\"padding\"") != nullptr) ++*static_cast<int*>(count);
    return TRUE;
  }
};

TEST_F(BridgeLimit, AMessageOverTheLimitIsRefusedBeforeItIsPosted) {
  int posted = 0;
  const guint signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  const gulong hook = g_signal_add_emission_hook(signal, 0, count_message, &posted, nullptr);
  struct Case {
    const char* padding;  // an expression for the argument's text
    const char* expected;
    int posted;
  };
  // ASCII over the limit; three-byte characters whose count is under it but whose UTF-8 is over;
  // just under the limit, which the host answers.
  for (Case c : {Case{"'a'.repeat(9000000)", "invoke message is too large", 0},
                 Case{"'\\u20ac'.repeat(3000000)", "invoke message is too large", 0},
                 Case{"'a'.repeat(8000000)", "answered", 1}}) {
    SCOPED_TRACE(c.padding);
    posted = 0;
    ScriptResult outcome = run(std::string("return await window.__VELMORA_HOST__.invoke("
                                           "'plugin:notification|is_permission_granted', { padding: ") +
                                   c.padding + " }).then(() => 'answered', e => String(e));",
                               30000);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, c.expected);
    EXPECT_EQ(posted, c.posted);
  }
  g_signal_remove_emission_hook(signal, hook);
}

// Asks the engine for the position; resolves with the outcome's name.
constexpr const char* kAskForPosition =
    "return await new Promise(resolve => navigator.geolocation.getCurrentPosition("
    "  () => resolve('position'),"
    "  e => resolve(['', 'permission denied', 'position unavailable', 'timeout'][e.code]), { timeout: 5000 }));";

class Geolocation : public HostFixture {};

TEST_F(Geolocation, OnlyTheAppsOwnDocumentIsGrantedTheEnginesPermission) {
  // Granted: past the permission, the engine finds no location service on the test's bus.
  ScriptResult own = run(kAskForPosition, 15000);
  ASSERT_TRUE(own.ok) << own.error;
  EXPECT_NE(own.value, "permission denied");

  // Any other document is denied, as every other kind of request is.
  const guint decide_policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  g_signal_handlers_block_matched(view(), static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                  decide_policy, 0, nullptr, nullptr, app_->main_window());
  webkit_web_view_load_html(view(), "<html><body>elsewhere</body></html>", "https://elsewhere.example/");
  ASSERT_TRUE(spin_until([&] { return run("return location.href;").value == "https://elsewhere.example/"; }));
  ScriptResult foreign = run(kAskForPosition, 15000);
  ASSERT_TRUE(foreign.ok) << foreign.error;
  EXPECT_EQ(foreign.value, "permission denied");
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
