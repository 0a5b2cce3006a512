// Faults around the Secret Service, run on a private bus on which nothing can
// start a Secret Service: the test runs the keyring daemon itself, kills it
// while the app runs, and brings it back. Also: nothing secret reaches the log.
#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/prctl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_fixture.hpp"
#include "page_script.hpp"
#include "sandbox_process.hpp"

namespace velmora::testing {
namespace {

using nlohmann::json;

// Asks the bus daemon whether any connection owns org.freedesktop.secrets, waiting at most two
// seconds; a failed call leaves owned at FALSE, so a bus that cannot answer reads the same as a
// name that nobody holds.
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

  // Spawns the daemon with a pipe on its standard input and a child-setup callback that runs in
  // the child before exec, so the kernel kills the daemon with SIGKILL if the test process dies.
  // Returns true only once the name shows up on the bus within ten seconds, not merely once the
  // process exists.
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
    // pid_ of 0 marks a daemon that was never started or is already reaped, so a second kill or
    // stop does nothing.
    if (pid_ <= 0) return;
    // SIGKILL gives the daemon no chance to release its name; stop() then reaps it and waits for
    // the bus to drop the name on its own.
    kill(pid_, SIGKILL);
    stop();
  }

  // A daemon that answers late: its calls wait until resume().
  void pause() { kill(pid_, SIGSTOP); }
  void resume() { kill(pid_, SIGCONT); }

  void stop() {
    if (pid_ <= 0) return;
    // A process held by SIGSTOP leaves SIGTERM pending until it is continued, so without this
    // resume the waitpid below would block for good.
    resume();
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
    pid_ = 0;
    // Waits up to five seconds for the bus to forget the old owner, so a following start() or a
    // SetUp check does not see the dead daemon's name.
    spin_until([] { return !secret_service_on_bus(); }, 5000);
  }

 private:
  GPid pid_ = 0;
};

// SetUp brings things up in a fixed order (free port, no Secret Service yet, sandbox, daemon, then
// the host), so the host's first call to the Secret Service meets a daemon that already owns the
// name.
class SecretServiceFaults : public HostFixture {
 protected:
  void SetUp() override {
    // A skipped run would look green: a taken port is a failure, with the reason.
    ASSERT_TRUE(port_is_free(kSandboxPort)) << "port " << kSandboxPort << " on 127.0.0.1 is taken (is `make run` up?); the sandbox needs it";
    // A Secret Service already on the bus would be one the test cannot kill, pause or restart.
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
    // The stored pair is removed only while the host exists and a service answers; then teardown
    // runs in the reverse order of SetUp, with the host going before the daemon and the sandbox
    // last.
    if (app_ && secret_service_on_bus()) invoke("keychain_delete", {{"user", "default"}});
    HostFixture::TearDown();
    keyring_.stop();
    sandbox_.reset();
  }

  std::unique_ptr<Sandbox> sandbox_;
  KeyringDaemon keyring_;
};

// With the daemon killed before sign-in, the page must show the failure line, keep the user on the
// verify step (its Back button is still there) and frame no user; after Back and a restarted
// daemon, the same sign-in must succeed and keep the session in the keyring.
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
  // keychain_get gives a string only when something was stored, so a non-string means the new
  // session was not written.
  EXPECT_TRUE(stored.value.is_string()) << "the session was not kept";
}

// The daemon is frozen after one value is stored; a set and a get then go out without being
// awaited, and for 500 ms at a 20 ms interval the page can count up to 25 ticks. At least 10 are
// required, which leaves room for a loaded machine while still telling a blocked page from a
// running one.
TEST_F(SecretServiceFaults, ThePageKeepsRunningWhileAStoreWaitsOnASlowService) {
  ASSERT_TRUE(invoke("keychain_set", {{"user", "default"}, {"password", "before"}}).ok);
  keyring_.pause();
  // The store and a read after it go out; while both wait, the page's timers
  // tick and a command of another service is answered.
  ScriptResult meanwhile = run(
      "const host = window.__VELMORA_HOST__; window.__settled = [];"
      "host.invoke('keychain_set', { user: 'default', password: 'after' }).then("
      "  () => window.__settled.push('set'), (e) => window.__settled.push('set failed: ' + e));"
      "host.invoke('keychain_get', { user: 'default' }).then("
      "  (v) => window.__settled.push('get ' + v), (e) => window.__settled.push('get failed: ' + e));"
      "let ticks = 0; const timer = setInterval(() => ticks++, 20);"
      "const answered = await host.invoke('plugin:notification|is_permission_granted', {});"
      "await new Promise(r => setTimeout(r, 500)); clearInterval(timer);"
      "return { ticks, answered, settled: window.__settled.length };",
      8000);
  // Resumed before any assertion, so the frozen calls can finish; stop() in TearDown would resume
  // the daemon anyway.
  keyring_.resume();
  ASSERT_TRUE(meanwhile.ok) << meanwhile.error;
  EXPECT_GE(meanwhile.value["ticks"].get<int>(), 10) << "the page stood still";
  EXPECT_EQ(meanwhile.value["answered"], true);
  EXPECT_EQ(meanwhile.value["settled"], 0) << "the store did not wait for the service";
  // Once the service answers, the two are answered in the order they came.
  ScriptResult settled = run(
      "for (let i = 0; i < 400 && window.__settled.length < 2; i++) await new Promise(r => setTimeout(r, 25));"
      "return window.__settled;",
      15000);
  // The poll gives the two promises at most 400 × 25 ms = 10 s, inside the script's 15 s limit.
  ASSERT_TRUE(settled.ok) << settled.error;
  // The get answering "after" shows that it waited behind the set and read its value.
  EXPECT_EQ(settled.value, json({"set", "get after"}));
}

// Owns the desktop's prompter name on the bus and dismisses every prompt the
// keyring daemon opens, counting them.
class DismissingPrompter {
 public:
  // Registers the internal prompter interface at /org/gnome/keyring/Prompter, then takes
  // org.gnome.keyring.SystemPrompter and spins up to five seconds, because the name-acquired
  // callback only runs from the main loop.
  DismissingPrompter() {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.gnome.keyring.internal.Prompter'>"
        "<method name='BeginPrompting'><arg type='o' direction='in'/></method>"
        "<method name='PerformPrompt'><arg type='o' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='a{sv}' direction='in'/><arg type='s' direction='in'/></method>"
        "<method name='StopPrompting'><arg type='o' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
           GDBusMethodInvocation* invocation, gpointer self) {
          // Only BeginPrompting is counted, so one prompt counts once however many other prompter
          // calls follow it; each method, BeginPrompting included, gets the same error.
          if (g_strcmp0(method, "BeginPrompting") == 0) ++static_cast<DismissingPrompter*>(self)->prompts_;
          g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "dismissed");
        },
        nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, "/org/gnome/keyring/Prompter", node->interfaces[0],
                                                      &vtable, this, nullptr, nullptr);
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.gnome.keyring.SystemPrompter", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<DismissingPrompter*>(self)->owned_ = true; },
        nullptr, this, nullptr);
    spin_until([this] { return owned_; }, 5000);
  }
  // The name is let go before the object is unregistered, so no new prompt is routed here while
  // the object goes away.
  ~DismissingPrompter() {
    g_bus_unown_name(owner_);
    g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
  }
  bool owned() const { return owned_; }
  int prompts() const { return prompts_; }

 private:
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  int prompts_ = 0;
};

// Resolves the "default" alias to its collection path and locks just that collection, so the next
// credential command needs an unlock. A failed ASSERT here returns from this helper only; the
// calling test goes on.
void lock_default_collection() {
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  g_autoptr(GVariant) alias = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
      g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(alias, nullptr);
  const gchar* path = nullptr;
  // &o borrows the path from alias, which stays alive until the end of this function and so
  // through the Lock call.
  g_variant_get(alias, "(&o)", &path);
  const gchar* paths[] = {path, nullptr};
  g_autoptr(GVariant) locked = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
      g_variant_new("(^ao)", paths), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(locked, nullptr);
}

// Four commands run against a locked collection (overwrite, read, delete, and a store for an
// account that does not exist yet). Each must fail with a non-empty, single-line error after
// exactly one prompt. Restarting the daemon then unlocks it again, and the untouched "kept" value
// must still be there.
TEST_F(SecretServiceFaults, ADismissedUnlockPromptIsAskedOnceAndRejectsWithItsText) {
  ASSERT_TRUE(invoke("keychain_set", {{"user", "default"}, {"password", "kept"}}).ok);
  DismissingPrompter prompter;
  ASSERT_TRUE(prompter.owned());
  lock_default_collection();
  const std::vector<std::pair<std::string, json>> calls = {
      {"keychain_set", {{"user", "default"}, {"password", "other"}}},
      {"keychain_get", {{"user", "default"}}},
      {"keychain_delete", {{"user", "default"}}},
      {"keychain_set", {{"user", "new-account"}, {"password", "other"}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command + " " + args.dump());
    const int before = prompter.prompts();
    ScriptResult result = invoke(command, args);
    ASSERT_FALSE(result.ok) << result.value;
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    // A difference of 2 or more means the command asked again after the prompt was dismissed.
    EXPECT_EQ(prompter.prompts() - before, 1) << "the prompt came back: " << result.error;
  }
  // Nothing changed: unlocked again (a fresh daemon), the account still holds its secret.
  keyring_.stop();
  ASSERT_TRUE(keyring_.start());
  EXPECT_EQ(invoke("keychain_get", {{"user", "default"}}).value, "kept");
}

// A Secret Service that is there but answers every call with one error, counting the sessions
// libsecret asks it to open (one per attempt of a credential command).
class RefusingSecretService {
 public:
  // The filter goes in before the name is requested, so no call addressed to the name can arrive
  // without a refusal waiting for it.
  explicit RefusingSecretService(const char* error) : error_(error) {
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    filter_ = g_dbus_connection_add_filter(bus_, on_message, this, nullptr);
    // DO_NOT_QUEUE makes the request fail at once when the name is taken; owned_ then stays false,
    // and owned() reports that to the test.
    owner_ = g_bus_own_name_on_connection(
        bus_, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<RefusingSecretService*>(self)->owned_ = true; },
        nullptr, this, nullptr);
    spin_until([this] { return owned_; }, 5000);
  }
  ~RefusingSecretService() {
    g_bus_unown_name(owner_);
    g_dbus_connection_remove_filter(bus_, filter_);
    g_object_unref(bus_);
  }
  bool owned() const { return owned_; }
  int sessions_asked() const { return sessions_asked_; }

 private:
  // Answers the calls addressed to the name from the connection's worker thread, before GDBus
  // dispatches them (the name shares its connection with the host's own client side).
  static GDBusMessage* on_message(GDBusConnection* bus, GDBusMessage* message, gboolean incoming, gpointer data) {
    // Outgoing messages and anything that is not a method call go on as they are. Calls to the
    // well-known name or to this connection's unique name, on /org/freedesktop/secrets or below
    // it, get an error_ reply. Returning nullptr keeps GDBus from dispatching them, and because
    // the filter owns the incoming message it is unreffed here.
    auto* self = static_cast<RefusingSecretService*>(data);
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
    const gchar* destination = g_dbus_message_get_destination(message);
    const gchar* own = g_dbus_connection_get_unique_name(bus);
    if (g_strcmp0(destination, "org.freedesktop.secrets") != 0 && g_strcmp0(destination, own) != 0) return message;
    // The path check leaves calls to the connection's other objects alone, so the host's own
    // objects on this shared connection keep working.
    if (g_strcmp0(g_dbus_message_get_path(message), "/org/freedesktop/secrets") != 0 &&
        !g_str_has_prefix(g_dbus_message_get_path(message), "/org/freedesktop/secrets/")) {
      return message;
    }
    if (g_strcmp0(g_dbus_message_get_member(message), "OpenSession") == 0) ++self->sessions_asked_;
    g_autoptr(GDBusMessage) reply =
        g_dbus_message_new_method_error(message, self->error_, "%s", "refused by the test's service");
    g_dbus_connection_send_message(bus, reply, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(message);
    return nullptr;
  }

  // Kept as a raw pointer, not copied; the test passes string literals, which outlive the service.
  const char* error_;
  GDBusConnection* bus_ = nullptr;
  guint filter_ = 0;
  guint owner_ = 0;
  bool owned_ = false;
  // Atomic because on_message writes it on GDBus's worker thread while the test reads it on the
  // main thread.
  std::atomic<int> sessions_asked_{0};
};

// On a bus where the test's own service owns the Secret Service's name.
class MisbehavingSecretService : public HostFixture {
 protected:
  // No daemon and no sandbox here: the name only has to be free, so the test's own service can
  // take it.
  void SetUp() override {
    ASSERT_FALSE(secret_service_on_bus()) << "run on a bus without a Secret Service";
    HostFixture::SetUp();
  }
};

// For each refusal, a new libsecret connection meets a service that owns the name but rejects
// every call. One keychain_get must fail with the service's text after exactly one session is
// opened, which shows the command is not retried.
TEST_F(MisbehavingSecretService, AnUnknownMethodOrObjectIsNotTriedAgain) {
  for (const char* error : {"org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownObject"}) {
    SCOPED_TRACE(error);
    // A fresh connection, as a new run would have: one attempt then opens one session.
    secret_service_disconnect();
    RefusingSecretService service(error);
    ASSERT_TRUE(service.owned()) << "the test's service does not own org.freedesktop.secrets";
    // The page's own start-up read, if any, meets the service first: counting starts once the
    // service has been left alone for a second (a loaded machine can delay that read).
    int before = service.sessions_asked();
    // The loop ends once a full second passes with no new session, or after ten seconds in any
    // case. For example, a start-up read at 0.3 s moves quiet_since there, so counting starts near
    // 1.3 s.
    for (gint64 quiet_since = g_get_monotonic_time(), give_up = quiet_since + 10 * G_USEC_PER_SEC;
         g_get_monotonic_time() - quiet_since < G_USEC_PER_SEC && g_get_monotonic_time() < give_up;) {
      spin_for(100);
      if (service.sessions_asked() != before) before = service.sessions_asked(), quiet_since = g_get_monotonic_time();
    }
    ScriptResult result = invoke("keychain_get", {{"user", "default"}});
    EXPECT_FALSE(result.ok) << result.value;
    EXPECT_NE(result.error.find("refused by the test's service"), std::string::npos) << result.error;
    EXPECT_EQ(service.sessions_asked() - before, 1) << "the command was tried again";
  }
}

// Collects what the process writes to standard error while it lives.
class StderrCapture {
 public:
  // Flushes stdio, keeps a duplicate of descriptor 2, and points descriptor 2 at a truncated file
  // in the user runtime directory. This catches writes from anything in the process that uses that
  // descriptor, not only from C++ streams.
  StderrCapture() : path_(std::string(g_get_user_runtime_dir()) + "/velmora-stderr.log") {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~StderrCapture() { restore(); }
  // Restores descriptor 2 before reading, so the file is complete and later output goes to the
  // real standard error again.
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void restore() {
    // saved_ of -1 means descriptor 2 is already back, which makes the destructor after text() do
    // nothing.
    if (saved_ < 0) return;
    // Flushes so that output still buffered in stdio lands in the file rather than on the restored
    // descriptor.
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// After an abrupt kill and a new daemon, the next read must reach the new daemon and find the
// value the dead one stored, and a write must succeed too.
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

// The secret goes in as a password, as a shell path, inside an unknown command's name, and into a
// store that fails while the daemon is dead; a real sign-in adds an access token. Neither the
// secret nor the token may appear in anything written to standard error.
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
  // Gives log lines that are written late 300 ms to land before text() ends the capture.
  spin_for(300);
  const std::string written = log.text();
  // Searching only the prefix also catches a truncated copy of the secret.
  EXPECT_EQ(written.find("S3CRET"), std::string::npos) << written;
  EXPECT_EQ(written.find(token), std::string::npos) << written;
}

}  // namespace
}  // namespace velmora::testing
