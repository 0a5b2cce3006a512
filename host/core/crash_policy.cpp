#include "crash_policy.hpp"

#include <algorithm>

namespace velmora {

CrashPolicy::Decision CrashPolicy::on_crash(Clock::time_point now) {
  std::erase_if(crashes_, [&](Clock::time_point at) { return now - at >= kWindow; });
  crashes_.push_back(now);
  const auto recent = static_cast<int>(crashes_.size());
  if (recent >= kCrashesToGiveUp) return {false, std::chrono::milliseconds(0)};
  // 1 s after a first crash, doubling for each further one within the window.
  return {true, kFirstDelay * (1 << (recent - 1))};
}

}  // namespace velmora
