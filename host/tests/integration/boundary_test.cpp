// The host's boundary: what the policy lets run, and who may reach `invoke`.
#include <brotli/encode.h>
#include <libsoup/soup.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "host_fixture.hpp"
#include "core/command_table.hpp"
#include "core/process_tree.hpp"
#include "web_sandbox.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// The navigation rule on its signal: it is connected without data of its own (page_policy.cpp).
constexpr auto kRuleMatch = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA);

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
  // The run's secret, read off a message of the app's own bridge: a document of another
  // origin is refused for what it is, even one that came by the secret.
  std::string secret;
  const guint message_signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  const gulong hook = g_signal_add_emission_hook(message_signal, 0, +[](GSignalInvocationHint*, guint, const GValue* values, gpointer out) -> gboolean {
    g_autofree gchar* text = jsc_value_to_string(JSC_VALUE(g_value_get_object(&values[1])));
    auto* found = static_cast<std::string*>(out);
    const std::string message = text;
    if (found->empty() && message.find('{') != std::string::npos) *found = message.substr(0, message.find('{'));
    return TRUE;
  }, &secret, nullptr);
  ASSERT_TRUE(invoke("plugin:notification|is_permission_granted", json::object()).ok);
  g_signal_remove_emission_hook(message_signal, hook);
  ASSERT_GE(secret.size(), 32u) << "no secret on the bridge's message";

  // As if a navigation had got through: with the navigation rule switched off,
  // the view shows a document of another origin.
  const guint decide_policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  ASSERT_EQ(g_signal_handlers_block_matched(view(), kRuleMatch, decide_policy, 0, nullptr, nullptr, nullptr),
            1u);
  const std::string message = R"({"cmd":"plugin:notification|is_permission_granted","args":{}})";
  webkit_web_view_load_html(view(),
                            ("<html><body><script>"
                             "window.__hasBridge = typeof window.__VELMORA_HOST__;"
                             "const post = (m) => window.webkit.messageHandlers.velmora.postMessage(m)"
                             "  .then(r => r, e => 'rejected: ' + e);"
                             "Promise.all([post(" + json(message).dump() + "), post(" + json(secret + message).dump() + ")])"
                             "  .then(replies => { window.__replies = replies; });"
                             "</script></body></html>").c_str(),
                            "https://evil.example/");
  ASSERT_TRUE(spin_until([&] { return run("return location.href;").value == "https://evil.example/"; }));
  ScriptResult seen = run(
      "for (let i = 0; i < 100 && window.__replies === undefined; i++) await new Promise(r => setTimeout(r, 10));"
      "return [window.__hasBridge, window.__replies];");
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.value[0], "undefined") << seen.value.dump();
  EXPECT_EQ(seen.value[1], json({R"({"err":"invoke refused"})", R"({"err":"invoke refused"})"})) << seen.value.dump();
}

// A test build of the page with frames of its own origin: one in its markup, as
// injected HTML would put it, and two its script adds (one by address, one written
// in place). Each frame that runs tries every way to the host it can reach.
class FramedDocument : public HostFixture {
 protected:
  const std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>T</title>"
      "<script type=\"module\" src=\"/assets/app.js\"></script></head>"
      "<body><iframe src=\"/frame.html\"></iframe></body></html>";
  const std::string module =
      "window.__violations = [];"
      "document.addEventListener('securitypolicyviolation', e => window.__violations.push(e.effectiveDirective));"
      "const byAddress = document.createElement('iframe'); byAddress.src = '/frame.html?added';"
      "const inPlace = document.createElement('iframe');"
      "inPlace.srcdoc = '<script type=\"module\" src=\"/assets/frame.js\"></' + 'script>';"
      "document.body.append(byAddress, inPlace);"
      "window.__app = 'ran';";
  const std::string frame_html =
      "<!DOCTYPE html><html><head><script type=\"module\" src=\"/assets/frame.js\"></script></head></html>";
  // Straight to the channel, bare and with a guessed secret; through the parent's and the top's
  // bridge; and by putting a bridge of its own in the parent's place.
  const std::string frame_module =
      "const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;"
      "const notify = (title) => JSON.stringify({ cmd: 'plugin:notification|notify',"
      "  args: { options: { title, body: '' } } });"
      "const settle = (p) => Promise.resolve(p).then(r => r, e => 'rejected: ' + e);"
      "const tries = {"
      "  bare: () => channel.postMessage(notify('bare post')),"
      "  guessed: () => channel.postMessage('0'.repeat(64) + notify('guessed secret')),"
      "  parent: () => parent.__VELMORA_HOST__.invoke('plugin:notification|notify', { options: { title: 'parent bridge', body: '' } }),"
      "  top: () => top.__VELMORA_HOST__.invoke('plugin:notification|notify', { options: { title: 'top bridge', body: '' } }),"
      "  replace: () => { parent.__VELMORA_HOST__ = { invoke: () => 'replaced' }; return parent.__VELMORA_HOST__.invoke(); },"
      "  redefine: () => { Object.defineProperty(parent, '__VELMORA_HOST__', { value: { invoke: () => 'redefined' } });"
      "    return parent.__VELMORA_HOST__.invoke(); },"
      "};"
      "const ran = { origin: location.origin, replies: {} };"
      "(parent.__frames = parent.__frames || []).push(ran);"
      "for (const [name, attempt] of Object.entries(tries)) {"
      "  settle((() => { try { return attempt(); } catch (e) { return Promise.reject(e); } })())"
      "    .then(r => { ran.replies[name] = r; });"
      "}";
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
  // No frame of any origin runs: the policy stops those it loads, the navigation rule the rest.
  ScriptResult framed = run(
      "for (let i = 0; i < 100 && !(window.__app && window.__violations.length); i++)"
      "  await new Promise(r => setTimeout(r, 10));"
      "await new Promise(r => setTimeout(r, 1500));"
      "return { app: window.__app, violations: window.__violations, frames: window.__frames ?? [],"
      "  elements: document.querySelectorAll('iframe').length };");
  ASSERT_TRUE(framed.ok) << framed.error;
  ASSERT_EQ(framed.value["app"], "ran");
  ASSERT_EQ(framed.value["elements"], 3);
  EXPECT_EQ(framed.value["frames"], json::array()) << framed.value.dump();
  EXPECT_NE(framed.value["violations"].dump().find("frame-src"), std::string::npos) << framed.value.dump();

  // The bridge object can be neither replaced, redefined, removed nor listed, nor its invoke swapped:
  // a frame that did run could not put its own in the page's way.
  ScriptResult bridge = run(
      "const bridge = window.__VELMORA_HOST__, invoke = bridge.invoke, fake = { invoke: () => 'fake' };"
      "const attempt = (f) => { try { f(); } catch (e) {} };"
      "attempt(() => { window.__VELMORA_HOST__ = fake; });"
      "const assigned = window.__VELMORA_HOST__ !== bridge;"
      "attempt(() => Object.defineProperty(window, '__VELMORA_HOST__', { value: fake }));"
      "const redefined = window.__VELMORA_HOST__ !== bridge;"
      "attempt(() => { delete window.__VELMORA_HOST__; });"
      "const removed = window.__VELMORA_HOST__ !== bridge;"
      "let listed = Object.keys(window).includes('__VELMORA_HOST__');"
      "for (const key in window) listed = listed || key === '__VELMORA_HOST__';"
      "attempt(() => { bridge.invoke = fake.invoke; });"
      "const swapped = bridge.invoke !== invoke;"
      "return { assigned, redefined, removed, listed, swapped };");
  ASSERT_TRUE(bridge.ok) << bridge.error;
  EXPECT_EQ(bridge.value, json({{"assigned", false}, {"redefined", false}, {"removed", false}, {"listed", false},
                                {"swapped", false}}));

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
  std::vector<std::string> summaries;
  for (const auto& notification : server.received()) summaries.push_back(notification.summary);
  EXPECT_EQ(summaries, std::vector<std::string>{"through the bridge"});
}

// The entries of each right-click menu the view would show after the host's own
// handler; a right-click whose menu the host left empty records nothing.
class ContextMenu : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    g_signal_connect(view(), "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                    gpointer self) -> gboolean {
                       std::vector<WebKitContextMenuAction> actions;
                       for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
                         actions.push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
                       }
                       static_cast<ContextMenu*>(self)->shown_.push_back(actions);
                       return TRUE;  // the test's own: no menu pops up
                     }),
                     this);
    const guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
    hook_ = g_signal_add_emission_hook(signal, 0, +[](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
      ++*static_cast<int*>(count);
      return TRUE;
    }, &asked_, nullptr);
  }
  void TearDown() override {
    g_signal_remove_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), hook_);
    HostFixture::TearDown();
  }

  // Right-clicks at (x, y) and returns the menu shown, or nothing when none was.
  std::optional<std::vector<WebKitContextMenuAction>> right_click(double x, double y) {
    const int asked = asked_;
    const std::size_t shown = shown_.size();
    click_at(GTK_WIDGET(view()), x, y, 3);
    EXPECT_TRUE(spin_until([&] { return asked_ > asked; }, 5000)) << "the engine built no menu";
    spin_for(100);
    if (shown_.size() == shown) return std::nullopt;
    return shown_.back();
  }

  std::vector<std::vector<WebKitContextMenuAction>> shown_;
  int asked_ = 0;
  gulong hook_ = 0;
};

TEST_F(ContextMenu, OffersOnlyTextEditingAndCopyLinkAddress) {
  ASSERT_TRUE(run("document.body.replaceChildren();"
                  "const a = document.createElement('a'); a.href = 'https://example.org/evidence.zip'; a.textContent = 'a link';"
                  "a.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:60px;display:block;font-size:40px';"
                  "const field = document.createElement('input'); field.value = 'some text';"
                  "field.style.cssText = 'position:fixed;left:0;top:100px;width:300px;height:40px';"
                  "document.body.append(a, field); field.focus(); field.select(); return null;")
                  .ok);
  spin_for(200);
  const std::vector<WebKitContextMenuAction> editing{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                     WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_DELETE,
                                                     WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
                                                     WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
                                                     WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
                                                     WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
                                                     WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
                                                     WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING};
  // A link: its address to copy, nothing that opens or downloads it.
  auto link = right_click(50, 30);
  ASSERT_TRUE(link.has_value()) << "no menu on a link";
  EXPECT_EQ(*link, std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD});

  // A text field with a selection: the editing entries, and only those.
  auto field = right_click(50, 120);
  ASSERT_TRUE(field.has_value()) << "no menu on a text field";
  for (WebKitContextMenuAction action : {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                         WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}) {
    EXPECT_TRUE(std::find(field->begin(), field->end(), action) != field->end()) << "missing action " << action;
  }
  for (WebKitContextMenuAction action : *field) {
    EXPECT_TRUE(std::find(editing.begin(), editing.end(), action) != editing.end()) << "offered action " << action;
  }

  // The page itself (where the engine offers back, forward and reload): no menu at all.
  EXPECT_EQ(right_click(600, 400), std::nullopt);
}

// A test build of the page with a file the view cannot show, and the downloads folder watched.
class Downloads : public HostFixture {
 protected:
  const std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>T</title>"
      "<script type=\"module\" src=\"/assets/app.js\"></script></head><body></body></html>";
  const std::string module = "window.__app = 'ran';";
  const std::string file = "evidence the view cannot show";
  std::vector<std::uint8_t> html_data = brotli(html), module_data = brotli(module), file_data = brotli(file);
  std::vector<BundleEntry> entries{{"/index.html", html_data, html.size()},
                                   {"/assets/app.js", module_data, module.size()},
                                   {"/evidence.bin", file_data, file.size()}};
  std::string hash = sha256_source(module);
  std::vector<HashSource> hashes{{"/index.html", HashSourceKind::Script, hash}};
  EmbeddedBundle bundle{entries, hashes};

  void SetUp() override { load(bundle); }

  // Files named like the evidence anywhere the engine saves downloads.
  static int saved_copies() {
    int count = 0;
    for (const char* folder : {g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir()}) {
      GDir* dir = folder != nullptr ? g_dir_open(folder, 0, nullptr) : nullptr;
      for (const gchar* name = dir ? g_dir_read_name(dir) : nullptr; name != nullptr; name = g_dir_read_name(dir)) {
        if (g_str_has_prefix(name, "evidence")) ++count;
      }
      if (dir != nullptr) g_dir_close(dir);
    }
    return count;
  }
};

TEST_F(Downloads, AreRefusedHoweverTheyStartAndNothingIsSaved) {
  struct Seen {
    int started = 0, cancelled = 0, completed = 0, responses = 0;
  } seen;
  WebKitWebContext* context = webkit_web_view_get_context(view());
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer data) {
                     ++static_cast<Seen*>(data)->started;
                     // "finished" follows "failed" too: only one without a failure completed.
                     g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError* error, gpointer data) {
                                        g_object_set_data(G_OBJECT(d), "failed", d);
                                        if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
                                          ++static_cast<Seen*>(data)->cancelled;
                                        }
                                      }),
                                      data);
                     g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer data) {
                                        if (g_object_get_data(G_OBJECT(d), "failed") == nullptr) ++static_cast<Seen*>(data)->completed;
                                      }),
                                      data);
                   }),
                   &seen);
  // The answer the view could not show, seen before any handler of the host's decides on it.
  const guint decide = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  const gulong hook = g_signal_add_emission_hook(decide, 0, +[](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
    if (g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(g_value_get_object(&values[1]));
      if (g_str_has_suffix(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)), "/evidence.bin")) {
        ++static_cast<Seen*>(data)->responses;
      }
    }
    return TRUE;
  }, &seen, nullptr);
  ASSERT_EQ(saved_copies(), 0);
  const std::string document = webkit_web_view_get_uri(view());

  // The engine's own download, as its menu's "Download Linked File" starts one.
  g_autoptr(WebKitDownload) direct = webkit_web_view_download_uri(view(), "velmora://localhost/evidence.bin");
  ASSERT_TRUE(spin_until([&] { return seen.started == 1; }, 5000)) << "the download did not start";

  // The user clicks a link that asks to be downloaded, then one to a file the view cannot show.
  ASSERT_TRUE(run("for (const [top, download] of [[0, true], [100, false]]) {"
                  "  const a = document.createElement('a'); a.href = '/evidence.bin'; a.download = download ? 'evidence.bin' : '';"
                  "  if (!download) a.removeAttribute('download');"
                  "  a.style.cssText = `position:fixed;left:0;top:${top}px;width:200px;height:60px;display:block;background:red`;"
                  "  document.body.appendChild(a); } return null;")
                  .ok);
  spin_for(200);
  click_at(GTK_WIDGET(view()), 50, 30);
  ASSERT_TRUE(spin_until([&] { return seen.started == 2; }, 5000)) << "the link's download did not start";
  // A synthesized click can be lost on a loaded machine; clicking the link again asks for the same
  // answer, and what is checked below is only what became of it.
  bool answered = false;
  for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
    click_at(GTK_WIDGET(view()), 50, 130);
    answered = spin_until([&] { return seen.responses >= 1; }, 5000);
  }
  ASSERT_TRUE(answered) << "the file's answer never reached the view";
  spin_for(1000);
  g_signal_remove_emission_hook(decide, hook);

  EXPECT_EQ(seen.completed, 0) << "a download completed";
  EXPECT_EQ(seen.cancelled, 2);
  EXPECT_EQ(seen.started, 2) << "the file the view cannot show became a download";
  EXPECT_EQ(saved_copies(), 0) << "a download was saved";
  EXPECT_EQ(webkit_web_view_get_uri(view()), document);
  // No window but the app's own came of any of it.
  GList* windows = gtk_window_list_toplevels();
  int shown = 0;
  for (GList* item = windows; item != nullptr; item = item->next) shown += gtk_widget_get_visible(GTK_WIDGET(item->data));
  g_list_free(windows);
  EXPECT_EQ(shown, 1);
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

TEST_F(BridgeLimit, ACommandWhoseHandlerThrowsIsAnsweredAsFailedAndTheHostGoesOn) {
  // [what the handler does before it throws]
  const std::vector<std::pair<const char*, std::function<void(const Reply&)>>> cases{
      {"throws at once", [](const Reply&) { throw std::runtime_error("a handler's own fault"); }},
      {"answers, then throws",
       [](const Reply& reply) {
         reply(CommandOutcome::success("answered first"));
         throw std::out_of_range("after its answer");
       }},
  };
  const std::vector<std::string> expected{"the host could not run the command", "answered first"};
  // A window on the host's web context and page scripts, whose router answers with the case's handler.
  std::function<void(const Reply&)> current;
  const CommandRouter router({
      {commands::kNotificationRequestPermission, [&current](const json&, const Reply& reply) { current(reply); }},
      {commands::kNotificationIsPermissionGranted,
       [](const json&, const Reply& reply) { reply(CommandOutcome::success(true)); }},
  });
  VelmoraMainWindow* window = velmora_main_window_new(velmora_application_get_web_context(app_.get()), router, *velmora_application_get_page_scripts(app_.get()));
  WebKitWebView* view = velmora_main_window_get_view(window);
  ASSERT_TRUE(spin_until([&] { return run_in_view(view, "return !!window.__VELMORA_HOST__;", 1000).value == true; },
                         20000));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first);
    current = cases[i].second;
    ScriptResult outcome = run_in_view(
        view,
        "return await window.__VELMORA_HOST__.invoke('plugin:notification|request_permission', {})"
        ".then(v => v, e => String(e));");
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, expected[i]);
    ScriptResult after = run_in_view(
        view, "return await window.__VELMORA_HOST__.invoke('plugin:notification|is_permission_granted', {});");
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.value, true);
  }
  gtk_widget_destroy(GTK_WIDGET(window));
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
  ASSERT_EQ(g_signal_handlers_block_matched(view(), kRuleMatch, decide_policy, 0, nullptr, nullptr, nullptr),
            1u);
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
  // The page still works inside it, and the host's own check finds it confined.
  EXPECT_EQ(run("return location.origin;").value, "velmora://localhost");
  EXPECT_EQ(confirm_web_process_sandboxed(), std::nullopt);
}

// Run on its own (ctest web_sandbox_unconfined), with the Snap variables set before the engine
// reads them, which this harness, unlike the executable, does not clear: the engine then starts
// its web process as a plain child, as it does on its own wherever its sandbox cannot be had.
class UnconfinedWebProcess : public HostFixture {};

TEST_F(UnconfinedWebProcess, IsRefusedOnceItRunsAndAgainAfterEachNewStart) {
  const std::vector<pid_t> web = descendants_named(getpid(), "WebKitWebProces");
  ASSERT_EQ(web.size(), 1u);
  ASSERT_EQ(namespace_of(web[0], "mnt"), namespace_of(getpid(), "mnt"))
      << "the engine kept its sandbox: run with SNAP, SNAP_NAME and SNAP_REVISION set";
  const std::optional<StartRefusal> refusal = confirm_web_process_sandboxed();
  ASSERT_TRUE(refusal.has_value());
  // No Flatpak or container marker here: the line says what was seen, without advice for another cause.
  const std::string line = refusal_line(*refusal);
  EXPECT_EQ(refusal->obstacle, StartObstacle::kWebProcessOutside);
  EXPECT_NE(line.find("the web engine started its web process outside it (it runs in this process's mnt namespace)"),
            std::string::npos)
      << line;
  EXPECT_EQ(line.find("sysctl"), std::string::npos) << line;

  // A web process that starts later, as after a crash, is checked as it starts its load.
  auto refused = std::make_shared<std::vector<std::string>>();
  watch_web_sandbox(view(), [refused](const StartRefusal& seen) { refused->push_back(refusal_line(seen)); });
  for (pid_t pid : web) kill(pid, SIGKILL);
  ASSERT_TRUE(spin_until([&] { return !refused->empty(); }, 15000)) << "the new web process was not checked";
  EXPECT_EQ(refused->at(0), refusal_line(*refusal));
}

}  // namespace
}  // namespace velmora::testing
