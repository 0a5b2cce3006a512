// A signed-in session inside the host, against the sandbox server on the origin
// the embedded page was built for: sign-in through the real sign-in screen, the
// session restored from the Secret Service by a new host, and a live event
// reaching the desktop's notification server.
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host_fixture.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

constexpr int kSandboxPort = 8787;
constexpr const char* kSandboxUrl = "http://127.0.0.1:8787";
constexpr const char* kCitizenPhone = "+254700100001";
constexpr const char* kCitizenName = "Amina Wanjiru";

bool port_is_free(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  // As the server will: connections of an earlier run still in TIME_WAIT do not make the port busy.
  int reuse = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

struct HttpReply {
  unsigned status = 0;
  std::string body;
};

HttpReply http(SoupSession* session, const char* method, const std::string& path, const std::string& body = {}) {
  SoupMessage* message = soup_message_new(method, (std::string(kSandboxUrl) + path).c_str());
  if (!body.empty()) {
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message, "application/json", bytes);
    g_bytes_unref(bytes);
  }
  GError* error = nullptr;
  GBytes* answer = soup_session_send_and_read(session, message, nullptr, &error);
  HttpReply reply;
  if (answer != nullptr) {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(answer, &size));
    reply = {soup_message_get_status(message), std::string(data ? data : "", size)};
    g_bytes_unref(answer);
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(message);
  return reply;
}

// The sandbox with its test controls, started for this test and stopped after it.
class Sandbox {
 public:
  Sandbox() : session_(soup_session_new_with_options("timeout", 5, nullptr)) {}
  ~Sandbox() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
    }
    g_object_unref(session_);
  }

  bool start(std::string& error) {
    const std::string server = std::string(VELMORA_SOURCE_DIR) + "/sandbox/server.mjs";
    const std::string port = std::to_string(kSandboxPort);
    const char* argv[] = {"node", server.c_str(), "--port", port.c_str(), "--test-controls", nullptr};
    GError* spawn_error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                       &pid_, &spawn_error)) {
      error = spawn_error->message;
      g_error_free(spawn_error);
      return false;
    }
    for (int i = 0; i < 100; ++i) {
      if (http(session_, "GET", "/__sandbox/clients").status == 200) return true;
      g_usleep(100 * 1000);
    }
    error = "the sandbox did not answer within 10 s";
    return false;
  }

  int connections(const std::string& user) {
    gchar* escaped = g_uri_escape_string(user.c_str(), nullptr, FALSE);
    json reply = json::parse(http(session_, "GET", std::string("/__sandbox/clients?user=") + escaped).body, nullptr, false);
    g_free(escaped);
    return reply.is_object() && reply.contains("connected") ? reply["connected"].get<int>() : -1;
  }

  HttpReply push(const json& request) { return http(session_, "POST", "/__sandbox/push", request.dump()); }

 private:
  SoupSession* session_;
  GPid pid_ = 0;
};

// Page helpers: wait for a condition, and type into an input as a person would,
// so that the view's input handlers see the new value.
constexpr const char* kPageHelpers =
    "const waitFor = async (test, what) => {"
    "  for (let i = 0; i < 300; i++) { const v = test(); if (v) return v; await new Promise(r => setTimeout(r, 50)); }"
    "  throw new Error('timed out waiting for ' + what);"
    "};"
    "const type = (input, text) => {"
    "  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);"
    "  input.dispatchEvent(new Event('input', { bubbles: true }));"
    "};"
    "const button = (caption) => [...document.querySelectorAll('button')].find(b => b.textContent.trim() === caption);"
    "const userName = () => { const e = document.querySelector('.user-name'); return e && e.textContent.trim(); };";

class HostSession : public HostFixture {
 protected:
  void SetUp() override {
    if (!port_is_free(kSandboxPort)) {
      GTEST_SKIP() << "port " << kSandboxPort << " on 127.0.0.1 is taken; this test needs it for the sandbox";
    }
    std::string error;
    sandbox_ = std::make_unique<Sandbox>();
    ASSERT_TRUE(sandbox_->start(error)) << error;
    HostFixture::SetUp();
  }
  void TearDown() override {
    if (app_) invoke("keychain_delete", {{"user", "default"}});
    HostFixture::TearDown();
    sandbox_.reset();
  }

  // A new host in this process: a new window and web view over the same stored data.
  void restart_host() {
    HostFixture::TearDown();
    HostFixture::SetUp();
  }

  std::unique_ptr<Sandbox> sandbox_;
};

TEST_F(HostSession, SignsInRestoresFromTheSecretServiceAndRaisesLiveAlerts) {
  ScriptResult signed_in = run(std::string(kPageHelpers) +
                                   "type(await waitFor(() => document.getElementById('signin-identifier'), 'the sign-in screen'), " +
                                   json(kCitizenPhone).dump() +
                                   ");"
                                   "(await waitFor(() => { const b = button('Send code'); return b && !b.disabled && b; }, 'Send code')).click();"
                                   "const line = await waitFor(() => [...document.querySelectorAll('p')].find(p => p.textContent.startsWith('Sandbox code: ')), 'the sandbox code');"
                                   "type(document.getElementById('signin-code'), line.textContent.slice('Sandbox code: '.length).trim());"
                                   "(await waitFor(() => { const b = button('Verify & sign in'); return b && !b.disabled && b; }, 'Verify & sign in')).click();"
                                   "return await waitFor(userName, 'the frame');",
                               30000);
  ASSERT_TRUE(signed_in.ok) << signed_in.error << "\n"
                            << run("return location.href + ' | ' + document.body.innerText;").value;
  EXPECT_EQ(signed_in.value, kCitizenName);

  // The token pair went to the Secret Service, not to local storage.
  ScriptResult stored = invoke("keychain_get", {{"user", "default"}});
  ASSERT_TRUE(stored.ok) << stored.error;
  ASSERT_TRUE(stored.value.is_string());
  json pair = json::parse(stored.value.get<std::string>(), nullptr, false);
  ASSERT_TRUE(pair.is_object()) << stored.value;
  EXPECT_TRUE(pair.contains("accessToken")) << stored.value;

  restart_host();
  ScriptResult restored = run(std::string(kPageHelpers) +
                                  "const name = await waitFor(userName, 'the restored frame');"
                                  "const keys = Object.keys(localStorage);"
                                  "const texts = keys.map(k => localStorage.getItem(k));"
                                  "return { name, signInShown: !!document.getElementById('signin-identifier'), keys,"
                                  "  holdsToken: texts.some(t => t.includes(" +
                                  json(pair["accessToken"]).dump() + ")) };",
                              30000);
  ASSERT_TRUE(restored.ok) << restored.error;
  EXPECT_EQ(restored.value["name"], kCitizenName);
  EXPECT_EQ(restored.value["signInShown"], false);
  EXPECT_EQ(restored.value["holdsToken"], false) << restored.value["keys"];
  EXPECT_TRUE(std::find(restored.value["keys"].begin(), restored.value["keys"].end(), "velmora.tokens") ==
              restored.value["keys"].end());

  // A live event for the signed-in citizen becomes one desktop notification.
  RecordingNotificationServer notifications;
  ASSERT_TRUE(spin_until([&] { return sandbox_->connections(kCitizenPhone) > 0; }, 15000))
      << "the page did not open its live channel";
  HttpReply pushed = sandbox_->push({{"user", kCitizenPhone},
                                     {"event", "incident.updated"},
                                     {"payload", {{"title", "Responders arrived"}, {"body", "VLM-24-0016"}}}});
  ASSERT_EQ(pushed.status, 200u) << pushed.body;
  ASSERT_TRUE(spin_until([&] { return !notifications.received().empty(); }, 10000)) << "no desktop notification";
  EXPECT_EQ(notifications.received()[0].summary, "Responders arrived");
  EXPECT_EQ(notifications.received()[0].body, "VLM-24-0016");
}

}  // namespace
}  // namespace velmora::testing
