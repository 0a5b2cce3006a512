// The notifications that wait for a slow notification server, and what gives way when too many
// wait. Plain ones have a bound of their own, beyond which the oldest plain ones are dropped.
// Grave ones (requireInteraction) are never dropped: beyond their bound, a grave one that a newer
// waiting one with the same tag replaces goes first (the desktop would have replaced it anyway),
// and otherwise the oldest are summed up in one notification that stands for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct PendingNotification {
  std::string summary;
  std::string body;
  std::string tag;                     // replaces the earlier notification with the same tag
  bool grave = false;                  // stays until the user acts, with the desktop's alert sound
  std::optional<std::uint64_t> ref;    // the page's object, for its click and error events
  std::uint64_t document = 0;          // the document that made it (see notifications.cpp)
  std::size_t summed = 0;              // not 0: the summary of this many grave ones, no text of its own
};

struct BacklogBounds {
  std::size_t plain;
  std::size_t grave;  // the summary counts as one of them
};

// Brings `waiting` (oldest first) within `bounds`, keeping its order, and returns the plain ones
// it dropped, oldest first. A summary takes the place of the oldest grave one it sums up.
std::vector<PendingNotification> bound_backlog(std::deque<PendingNotification>& waiting, BacklogBounds bounds);

}  // namespace velmora
