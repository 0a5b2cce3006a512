// Faults around the Secret Service, run on a private bus on which nothing can
// start a Secret Service: the test runs the keyring daemon itself, kills it
// while the app runs, and brings it back. Also: nothing secret reaches the log.
#include <fcntl.h>
#include <sys/prctl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "host_fixture.hpp"
#include "page_script.hpp"
#include "sandbox_process.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

bool secret_service_on_bus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

// gnome-keyring-daemon as a child of the test, unlocked with an empty password.
class KeyringDaemon {
 public:
  ~KeyringDaemon() { stop(); }

  bool start() {
    const char* argv[] = {"gnome-keyring-daemon", "--foreground", "--replace", "--unlock", "--components=secrets",
                          nullptr};
    gint input = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                           G_SPAWN_STDOUT_TO_DEV_NULL),
                                  [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }, nullptr, &pid_, &input, nullptr,
                                  nullptr, nullptr)) {
      return false;
    }
    (void)!write(input, "\n", 1);
    close(input);
    return spin_until(secret_service_on_bus, 10000);
  }

  // As a crash would: no goodbye on the bus.
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    stop();
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
    spin_until([] { return !secret_service_on_bus(); }, 5000);
  }

 private:
  GPid pid_ = 0;
};

class SecretServiceFaults : public HostFixture {
 protected:
  void SetUp() override {
    // A skipped run would look green: a taken port is a failure, with the reason.
    ASSERT_TRUE(port_is_free(kSandboxPort)) << "port " << kSandboxPort << " on 127.0.0.1 is taken (is `make run` up?); the sandbox needs it";
    ASSERT_FALSE(secret_service_on_bus()) << "run on a bus without a Secret Service";
    std::string error;
    sandbox_ = std::make_unique<Sandbox>();
    ASSERT_TRUE(sandbox_->start(error)) << error;
    ASSERT_TRUE(keyring_.start()) << "gnome-keyring-daemon did not come up";
    HostFixture::SetUp();
    // The page's start-up restore reads (and may delete) the stored pair: let it settle first.
    ASSERT_TRUE(run(std::string(kPageHelpers) +
                    "return !!await waitFor(() => document.getElementById('signin-identifier'), 'the sign-in screen');")
                    .ok);
  }
  void TearDown() override {
    if (app_ && secret_service_on_bus()) invoke("keychain_delete", {{"user", "default"}});
    HostFixture::TearDown();
    keyring_.stop();
    sandbox_.reset();
  }

  std::unique_ptr<Sandbox> sandbox_;
  KeyringDaemon keyring_;
};

TEST_F(SecretServiceFaults, DaemonKilledSignInFailsWithAMessageThenSucceedsOnceItIsBack) {
  keyring_.kill_now();
  ScriptResult failed = run(sign_in_script(kCitizenPhone) +
                                "const failure = await waitFor(() => [...document.querySelectorAll('p, div')].find("
                                "  e => e.children.length === 0 && e.textContent.trim() === 'Verification failed'),"
                                "  'the failure line');"
                                "return { message: failure.textContent.trim(), step: !!button('Back'),"
                                "  framed: !!userName() };",
                            30000);
  ASSERT_TRUE(failed.ok) << failed.error;
  EXPECT_EQ(failed.value["message"], "Verification failed");
  EXPECT_EQ(failed.value["step"], true) << "the user was thrown out of the verify step";
  EXPECT_EQ(failed.value["framed"], false);

  // The app stays usable: the screen answers the user.
  ScriptResult back = run(std::string(kPageHelpers) + "button('Back').click();"
                          "return await waitFor(() => button('Send code'), 'the first step') && true;");
  ASSERT_TRUE(back.ok) << back.error;

  ASSERT_TRUE(keyring_.start());
  ScriptResult signed_in = run(sign_in_script(kCitizenPhone) + "return await waitFor(userName, 'the frame');", 30000);
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  EXPECT_EQ(signed_in.value, kCitizenName);
  ScriptResult stored = invoke("keychain_get", {{"user", "default"}});
  ASSERT_TRUE(stored.ok) << stored.error;
  EXPECT_TRUE(stored.value.is_string()) << "the session was not kept";
}

// Collects what the process writes to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() : path_(std::string(g_get_user_runtime_dir()) + "/velmora-stderr.log") {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() { restore(); }
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

TEST_F(SecretServiceFaults, ADaemonRestartedBetweenTwoCommandsIsFoundAgain) {
  ASSERT_TRUE(invoke("keychain_set", {{"user", "default"}, {"password", "before"}}).ok);
  keyring_.kill_now();
  ASSERT_TRUE(keyring_.start());
  ScriptResult after = invoke("keychain_get", {{"user", "default"}});
  ASSERT_TRUE(after.ok) << after.error;
  EXPECT_EQ(after.value, "before");
  ScriptResult stored = invoke("keychain_set", {{"user", "default"}, {"password", "after"}});
  ASSERT_TRUE(stored.ok) << stored.error;
}

TEST_F(SecretServiceFaults, NoSecretOrTokenReachesTheHostsLog) {
  const std::string secret = "S3CRET-velmora-7f1c2e";
  StderrCapture log;
  ASSERT_TRUE(invoke("keychain_set", {{"user", "default"}, {"password", secret}}).ok);
  EXPECT_EQ(invoke("keychain_get", {{"user", "default"}}).value, secret);
  EXPECT_FALSE(invoke("keychain_set", {{"password", secret}}).ok);
  EXPECT_FALSE(invoke("plugin:shell|open", {{"path", secret}}).ok);
  EXPECT_FALSE(invoke("keychain_" + secret, json::object()).ok);
  keyring_.kill_now();
  EXPECT_FALSE(invoke("keychain_set", {{"user", "default"}, {"password", secret}}).ok);
  ASSERT_TRUE(keyring_.start());
  ScriptResult signed_in = run(sign_in_script(kCitizenPhone) + "await waitFor(userName, 'the frame');"
                               "return JSON.parse(await window.__VELMORA_HOST__.invoke('keychain_get', { user: 'default' }))"
                               ".accessToken;",
                               30000);
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  const std::string token = signed_in.value;
  spin_for(300);
  const std::string written = log.text();
  EXPECT_EQ(written.find("S3CRET"), std::string::npos) << written;
  EXPECT_EQ(written.find(token), std::string::npos) << written;
}

}  // namespace
}  // namespace velmora::testing
