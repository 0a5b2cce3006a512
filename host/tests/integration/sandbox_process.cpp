/*
 * Runs the sandbox API server as a child `node` process and talks to it over HTTP through one
 * libsoup session. `start` spawns the server, then polls the client-count route until it answers
 * with 200. `connections` and `push` go through the same `http` helper once it is up. The
 * destructor stops the child and reaps it. `http` turns any transport failure into a reply with
 * status 0 and an empty body, so callers only compare statuses or parse bodies.
 */
#include "sandbox_process.hpp"

#include <netinet/in.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora::testing {
namespace {

// Sends one request synchronously on the caller's thread. The body is attached as JSON only when
// it is non-empty, so GET calls pass none. If nothing comes back, the reply keeps its default of
// status 0 and an empty body.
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
    // An empty answer can give null data; the guard keeps the string constructor off a null
    // pointer.
    reply = {soup_message_get_status(message), std::string(data ? data : "", size)};
    g_bytes_unref(answer);
  }
  // The error is dropped after being freed, because a status of 0 already tells the caller the
  // request failed.
  if (error != nullptr) g_error_free(error);
  g_object_unref(message);
  return reply;
}

}  // namespace

// Tries the bind the server will make, on 127.0.0.1. The result is true only when the bind
// succeeds; a socket that cannot be made counts as busy.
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

// Every request through this session gives up after 5 seconds.
Sandbox::Sandbox() : session_(soup_session_new_with_options("timeout", 5, nullptr)) {}

// `pid_` stays 0 until `start` spawns the server. Because the spawn keeps the child unreaped, the
// blocking `waitpid` after SIGTERM is what keeps a zombie from being left behind.
Sandbox::~Sandbox() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
  }
  g_object_unref(session_);
}

bool Sandbox::start(std::string& error) {
  const std::string server = std::string(VELMORA_SOURCE_DIR) + "/sandbox/server.mjs";
  const std::string port = std::to_string(kSandboxPort);
  const char* argv[] = {"node", server.c_str(), "--port", port.c_str(), "--test-controls", nullptr};
  GError* spawn_error = nullptr;
  // The server ends with the test process, even when a crash skips the destructor.
  auto die_with_parent = [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), die_with_parent, nullptr,
                     &pid_, &spawn_error)) {
    error = spawn_error->message;
    g_error_free(spawn_error);
    return false;
  }
  // 100 attempts, each followed by a 100 ms sleep, make up the roughly 10 seconds named in the
  // error below. A refused connection fails at once, so one attempt normally costs little more
  // than its sleep.
  for (int i = 0; i < 100; ++i) {
    if (http(session_, "GET", "/__sandbox/clients").status == 200) return true;
    g_usleep(100 * 1000);
  }
  error = "the sandbox did not answer within 10 s";
  return false;
}

int Sandbox::connections(const std::string& user) {
  // The user goes in a query string. With no reserved characters allowed, a '+' in a phone number
  // is sent as %2B rather than being read as a space.
  gchar* escaped = g_uri_escape_string(user.c_str(), nullptr, FALSE);
  nlohmann::json reply =
      nlohmann::json::parse(http(session_, "GET", std::string("/__sandbox/clients?user=") + escaped).body, nullptr, false);
  g_free(escaped);
  // An unparsable or empty body parses to a discarded value that is not an object, so a sandbox
  // that does not answer yields -1.
  return reply.is_object() && reply.contains("connected") ? reply["connected"].get<int>() : -1;
}

HttpReply Sandbox::push(const nlohmann::json& request) {
  return http(session_, "POST", "/__sandbox/push", request.dump());
}

}  // namespace velmora::testing
