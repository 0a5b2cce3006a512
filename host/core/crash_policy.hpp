// What the window does when its web process ends unexpectedly: load the page
// again after a delay that grows with each crash, and give up after three
// crashes within a minute, so that a crash loop neither spins nor hides itself.
// Pure logic: the clock is passed in.
#pragma once

#include <chrono>
#include <vector>

namespace velmora {

class CrashPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  struct Decision {
    bool reload;                      // false: stop and tell the user
    std::chrono::milliseconds delay;  // before reloading
  };

  static constexpr std::chrono::seconds kWindow{60};
  static constexpr int kCrashesToGiveUp = 3;
  static constexpr std::chrono::milliseconds kFirstDelay{1000};

  // Records a crash at `now` and decides what follows it.
  Decision on_crash(Clock::time_point now);

  // The user asked to try again: earlier crashes no longer count.
  void forget() { crashes_.clear(); }

 private:
  std::vector<Clock::time_point> crashes_;  // within the window, oldest first
};

}  // namespace velmora
