// Prints what a burst of 1,000 notifications from the page costs the host
// against a notification server that never answers: threads and memory before
// and after (ctest -L bench -V, or make bench).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host_fixture.hpp"
#include "notifications.hpp"

namespace velmora::testing {
namespace {

// A field of /proc/self/status, e.g. "Threads" or "VmRSS" (in kB).
long process_status(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

class NotifyBurst : public HostFixture {};

TEST_F(NotifyBurst, PrintsThreadsAndMemoryBeforeAndAfter) {
  RecordingNotificationServer server(RecordingNotificationServer::Answers::Never);
  ASSERT_TRUE(server.holds_name());
  spin_for(500);
  const long threads_before = process_status("Threads"), rss_before = process_status("VmRSS");
  ScriptResult burst = run(
      "const start = performance.now();"
      "for (let i = 0; i < 1000; i++) new Notification('Alert ' + i, { body: 'Burst event ' + i });"
      "return performance.now() - start;");
  ASSERT_TRUE(burst.ok) << burst.error;
  spin_for(2000);
  const long threads_after = process_status("Threads"), rss_after = process_status("VmRSS");
  std::printf("burst of 1,000 notify calls from the page, server never answers:\n");
  std::printf("  page time to construct all: %.1f ms\n", burst.value.get<double>());
  std::printf("  host threads: %ld before, %ld after\n", threads_before, threads_after);
  std::printf("  host resident memory: %ld kB before, %ld kB after (%+ld kB)\n", rss_before, rss_after,
              rss_after - rss_before);
  std::printf("  Notify calls the server received so far: %zu\n", server.received().size());
  // Answering every held call lets the queue drain: what comes out is what the bound kept.
  const std::size_t received_before = server.received().size();
  spin_until([&] {
    server.answer_held();
    return server.received().size() >= received_before + kMaxWaitingPlainNotifications;
  });
  spin_for(500);
  server.answer_held();
  const std::size_t drained = server.received().size() - received_before;
  std::printf("  queue bound: %zu waiting; sent once the server answered: %zu\n", kMaxWaitingPlainNotifications, drained);
  EXPECT_EQ(drained, kMaxWaitingPlainNotifications) << "the waiting queue held more or fewer than its bound";
}

}  // namespace
}  // namespace velmora::testing
