/*
 * Checks CrashPolicy against crash times given as offsets from a fixed start. Each reload within a
 * minute is delayed longer than the one before, the third crash inside a minute stops reloading,
 * and forget() clears the crashes it counts.
 */
#include <gtest/gtest.h>

#include "core/crash_policy.hpp"

namespace velmora {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(CrashPolicy, ReloadsLaterEachTimeAndGivesUpAtTheThirdCrashWithinAMinute) {
  struct Step {
    seconds at;  // since the first crash
    bool reload;
    milliseconds delay;
  };
  const CrashPolicy::Clock::time_point start{};
  // A crash that is a minute old no longer counts; the third within a minute stops.
  const Step steps[] = {{seconds(0), true, milliseconds(1000)},  {seconds(10), true, milliseconds(2000)},
                        {seconds(65), true, milliseconds(2000)}, {seconds(200), true, milliseconds(1000)},
                        {seconds(210), true, milliseconds(2000)}, {seconds(215), false, milliseconds(0)}};
  CrashPolicy policy;
  for (const Step& step : steps) {
    // Names the step's second in any failure.
    SCOPED_TRACE(step.at.count());
    CrashPolicy::Decision decision = policy.on_crash(start + step.at);
    EXPECT_EQ(decision.reload, step.reload);
    EXPECT_EQ(decision.delay, step.delay);
  }
}

TEST(CrashPolicy, TryingAgainStartsAfresh) {
  CrashPolicy policy;
  const CrashPolicy::Clock::time_point start{};
  // Three crashes within three seconds; without forget() a fourth would stop reloading.
  for (int i = 0; i < 3; ++i) policy.on_crash(start + seconds(i));
  policy.forget();
  EXPECT_EQ(policy.on_crash(start + seconds(4)).delay, milliseconds(1000));
}

}  // namespace
}  // namespace velmora
