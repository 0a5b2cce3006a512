// A web process that keeps crashing: the window reloads after the first two crashes within a
// minute, shows its message after the third, and the user presses "Try again", over and over.
// The host's sandbox check reads /proc at every new load, while the engine reaps the process
// that died. The host must come out of it running, holding no more descriptors or threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/process_tree.hpp"
#include "host_fixture.hpp"
#include "web_sandbox.hpp"

namespace velmora::testing {
namespace {

constexpr int kKills = 51;  // seventeen rounds of three: every third shows the message
constexpr int kWarmUpRounds = 2;
// Allowed growth between the counts before and after the loop: the engine's and GLib's worker
// pools start and end threads on their own, and a descriptor or two may be in passing use.
constexpr int kDescriptorTolerance = 4;
constexpr int kThreadTolerance = 4;

int entries_in(const char* directory) {
  int count = 0;
  if (GDir* dir = g_dir_open(directory, 0, nullptr)) {
    while (g_dir_read_name(dir) != nullptr) ++count;
    g_dir_close(dir);
  }
  return count;
}

GtkWidget* find_widget(GtkWidget* parent, const std::function<bool(GtkWidget*)>& match) {
  if (match(parent)) return parent;
  if (!GTK_IS_CONTAINER(parent)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(parent));
  for (GList* item = children; item != nullptr && found == nullptr; item = item->next) {
    found = find_widget(GTK_WIDGET(item->data), match);
  }
  g_list_free(children);
  return found;
}

class CrashLoop : public HostFixture {
 protected:
  void SetUp() override {
    // Aborted processes leave no core files behind.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    HostFixture::SetUp();
    watch_web_sandbox(view(), [this](const StartRefusal& refusal) { refusals_.push_back(refusal_line(refusal)); });
    g_signal_connect(view(), "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, gint, gpointer count) {
                       ++*static_cast<int*>(count);
                     }),
                     &terminations_);
  }

  GtkStack* content() { return GTK_STACK(gtk_bin_get_child(GTK_BIN(window()))); }

  bool page_answers() { return run("return location.origin;", 2000).value == "velmora://localhost"; }

  // Aborts the view's web process once its page runs, and waits until the window has heard of it.
  void crash_once() {
    ASSERT_TRUE(spin_until([&] { return page_answers(); }, 15000)) << "the page did not come back";
    std::vector<pid_t> web = descendants_named(getpid(), "WebKitWebProces");
    ASSERT_EQ(web.size(), 1u);
    const int before = terminations_;
    kill(web[0], SIGABRT);
    ASSERT_TRUE(spin_until([&] { return terminations_ > before; }, 10000)) << "the crash went unnoticed";
  }

  // What the user does after the third crash within a minute.
  void try_again_if_shown() {
    spin_for(100);
    if (g_strcmp0(gtk_stack_get_visible_child_name(content()), "crashed") != 0) return;
    GtkWidget* retry = find_widget(gtk_stack_get_visible_child(content()), [](GtkWidget* w) {
      return GTK_IS_BUTTON(w) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(w)), "Try again") == 0;
    });
    ASSERT_NE(retry, nullptr);
    gtk_button_clicked(GTK_BUTTON(retry));
    ++panels_;
  }

  std::vector<std::string> refusals_;
  int terminations_ = 0;
  int panels_ = 0;
};

TEST_F(CrashLoop, FiftyAbortedWebProcessesLeaveTheHostRunningWithDescriptorsAndThreadsFlat) {
  // Rounds first, so that what the first crashes, reloads and messages set up for good is in the
  // baseline: on a loaded machine some of it came only after the first round, and read as growth.
  for (int i = 0; i < kWarmUpRounds * 3; ++i) {
    crash_once();
    try_again_if_shown();
  }
  ASSERT_EQ(panels_, kWarmUpRounds) << "the third crash within a minute did not show the message";
  ASSERT_TRUE(spin_until([&] { return page_answers(); }, 15000));
  spin_for(1000);
  const int descriptors_before = entries_in("/proc/self/fd");
  const int threads_before = entries_in("/proc/self/task");

  for (int kill_number = 1; kill_number <= kKills; ++kill_number) {
    SCOPED_TRACE("kill " + std::to_string(kill_number));
    ASSERT_NO_FATAL_FAILURE(crash_once());
    ASSERT_NO_FATAL_FAILURE(try_again_if_shown());
  }
  ASSERT_TRUE(spin_until([&] { return page_answers(); }, 15000)) << "the page did not come back after the loop";
  spin_for(1000);
  const int descriptors_after = entries_in("/proc/self/fd");
  const int threads_after = entries_in("/proc/self/task");
  std::printf("crash loop: %d kills after %d rounds of 3, \"Try again\" pressed %d times during the kills; descriptors %d -> %d, "
              "threads %d -> %d\n",
              kKills, kWarmUpRounds, panels_ - kWarmUpRounds, descriptors_before, descriptors_after, threads_before, threads_after);

  EXPECT_EQ(panels_, kWarmUpRounds + kKills / 3) << "the reload path and the message did not alternate as the policy says";
  EXPECT_TRUE(refusals_.empty()) << refusals_.front();
  EXPECT_LE(descriptors_after, descriptors_before + kDescriptorTolerance);
  EXPECT_LE(threads_after, threads_before + kThreadTolerance);
  EXPECT_STREQ(gtk_stack_get_visible_child_name(content()), "page");
}

}  // namespace
}  // namespace velmora::testing
