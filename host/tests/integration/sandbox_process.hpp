// The sandbox API server run as a child process for tests inside the host, on
// the origin the embedded page was built for (127.0.0.1:8787).
#pragma once

#include <glib.h>
#include <libsoup/soup.h>

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

constexpr int kSandboxPort = 8787;
constexpr const char* kSandboxUrl = "http://127.0.0.1:8787";

bool port_is_free(int port);

struct HttpReply {
  unsigned status = 0;
  std::string body;
};

// The sandbox with its test controls, started for one test and stopped after it.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  bool start(std::string& error);
  int connections(const std::string& user);
  HttpReply push(const nlohmann::json& request);

 private:
  SoupSession* session_;
  GPid pid_ = 0;
};

}  // namespace velmora::testing
