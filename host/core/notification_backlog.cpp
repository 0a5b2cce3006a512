/*
 * Brings the waiting deque within its bounds in three passes, oldest first. The first pass drops
 * the oldest plain notifications until their count fits. The second erases grave ones that a newer
 * grave one with the same tag replaces. The third folds the oldest remaining single grave ones
 * into one summary entry. Each count is kept up to date by hand, so each pass stops as soon as its
 * bound holds.
 */
#include "notification_backlog.hpp"

#include <algorithm>
#include <utility>

namespace velmora {
namespace {

std::size_t count_of(const std::deque<PendingNotification>& waiting, bool grave) {
  return static_cast<std::size_t>(
      std::count_if(waiting.begin(), waiting.end(), [grave](const PendingNotification& one) { return one.grave == grave; }));
}

// Whether a newer waiting grave one carries the tag of the grave one at `index`.
bool replaced_later(const std::deque<PendingNotification>& waiting, std::size_t index) {
  const PendingNotification& one = waiting[index];
  // A summary or an untagged one is never replaced.
  if (!one.grave || one.summed != 0 || one.tag.empty()) return false;
  return std::any_of(waiting.begin() + static_cast<std::ptrdiff_t>(index) + 1, waiting.end(),
                     [&one](const PendingNotification& later) { return later.grave && later.tag == one.tag; });
}

}  // namespace

std::vector<PendingNotification> bound_backlog(std::deque<PendingNotification>& waiting, BacklogBounds bounds) {
  std::vector<PendingNotification> dropped;
  std::size_t plain = count_of(waiting, false);
  for (std::size_t i = 0; plain > bounds.plain && i < waiting.size();) {
    if (waiting[i].grave) {
      ++i;
      continue;
    }
    dropped.push_back(std::move(waiting[i]));
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    --plain;
  }

  std::size_t grave = count_of(waiting, true);
  for (std::size_t i = 0; grave > bounds.grave && i < waiting.size();) {
    if (!replaced_later(waiting, i)) {
      ++i;
      continue;
    }
    // Erased without being returned: `dropped` holds plain ones only.
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    --grave;
  }

  // The summary stands where the oldest grave one it sums up stood; later ones fold into it.
  auto is_summary = [](const PendingNotification& one) { return one.summed != 0; };
  auto is_single_grave = [](const PendingNotification& one) { return one.grave && one.summed == 0; };
  while (grave > bounds.grave) {
    auto oldest = std::find_if(waiting.begin(), waiting.end(), is_single_grave);
    if (oldest == waiting.end()) break;
    auto summary = std::find_if(waiting.begin(), waiting.end(), is_summary);
    // The first fold turns the oldest single grave one into the summary in place, keeping its
    // document, without lowering `grave`. The next round erases the new oldest and raises the
    // summary's count.
    if (summary == waiting.end()) {
      *oldest = PendingNotification{{}, {}, {}, true, std::nullopt, oldest->document, 1};
      continue;
    }
    ++summary->summed;
    waiting.erase(oldest);
    --grave;
  }
  return dropped;
}

}  // namespace velmora
