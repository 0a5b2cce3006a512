/*
 * Builds notification backlogs from short strings and checks how bound_backlog trims them in
 * place. In these cases the first bound limits plain notifications and the second limits grave
 * ones, a summary counting as one grave entry. Plain ones beyond their bound are dropped oldest
 * first and returned. Grave ones are first replaced by a newer grave one with the same tag, then
 * folded into a summary that stands where the oldest stood. They never appear among the dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/notification_backlog.hpp"

namespace velmora {
namespace {

// "p:name" a plain one, "g:name" a grave one, "g:name#tag" a grave one with a tag; "+N" a summary of N.
std::deque<PendingNotification> backlog(const std::vector<std::string>& items) {
  std::deque<PendingNotification> waiting;
  // Single notifications get refs 1, 2, 3 in order; a summary gets none.
  std::uint64_t ref = 1;
  for (const std::string& item : items) {
    PendingNotification one;
    if (item[0] == '+') {
      one.grave = true;
      // A summary has a count but no text or ref, as a folded one does.
      one.summed = std::stoul(item.substr(1));
    } else {
      one.grave = item[0] == 'g';
      const std::size_t hash = item.find('#');
      // The text lies between the two-character prefix and any '#'. For "g:b#x", hash is 3, so
      // substr(2, 1) gives "b" and the tag is "x".
      one.summary = item.substr(2, hash == std::string::npos ? std::string::npos : hash - 2);
      if (hash != std::string::npos) one.tag = item.substr(hash + 1);
      one.ref = ref++;
    }
    waiting.push_back(one);
  }
  return waiting;
}

std::vector<std::string> names(const std::deque<PendingNotification>& waiting) {
  std::vector<std::string> out;
  for (const PendingNotification& one : waiting) {
    // A nonzero count marks a summary; it is shown as "+N".
    out.push_back(one.summed != 0 ? "+" + std::to_string(one.summed) : one.summary);
  }
  return out;
}

TEST(NotificationBacklog, PlainOnesGoOldestFirstAndGraveOnesAreReplacedByTagOrSummedUpNeverDropped) {
  struct Case {
    const char* what;
    std::vector<std::string> waiting;
    BacklogBounds bounds;
    std::vector<std::string> kept;
    std::vector<std::string> dropped;
  };
  const Case cases[] = {
      {"within both bounds", {"p:a", "g:b", "p:c"}, {2, 1}, {"a", "b", "c"}, {}},
      {"the oldest plain ones go, an older grave one stays", {"p:a", "g:b", "p:c", "p:d"}, {2, 2}, {"b", "c", "d"}, {"a"}},
      {"grave ones beyond their bound are summed up where the oldest stood",
       {"p:a", "g:b", "g:c", "g:d", "g:e", "g:f"}, {2, 3}, {"a", "+3", "e", "f"}, {}},
      {"an older one with a newer one's tag is replaced first",
       {"g:b#x", "g:c#y", "g:d#x", "g:e#z"}, {2, 3}, {"c", "d", "e"}, {}},
      {"a waiting summary sums up more", {"+2", "g:c", "g:d", "g:e"}, {2, 3}, {"+3", "d", "e"}, {}},
      {"plain ones never fold into the summary",
       {"p:a", "g:b", "p:c", "g:d", "g:e", "p:f"}, {1, 2}, {"+2", "e", "f"}, {"a", "c"}},
      {"a tag shared by a plain one replaces no grave one", {"g:b#x", "g:c", "p:d#x"}, {2, 1}, {"+2", "d"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::deque<PendingNotification> waiting = backlog(c.waiting);
    // The deque is trimmed in place; the returned vector holds what was dropped.
    std::vector<PendingNotification> dropped = bound_backlog(waiting, c.bounds);
    EXPECT_EQ(names(waiting), c.kept);
    std::deque<PendingNotification> dropped_list(dropped.begin(), dropped.end());
    EXPECT_EQ(names(dropped_list), c.dropped);
  }
}

TEST(NotificationBacklog, FortyGraveOnesAgainstABoundOf32KeepEveryOne) {
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) items.push_back("g:" + std::to_string(i));
  std::deque<PendingNotification> waiting = backlog(items);
  // Thirty-two grave ones fit: a summary of the oldest 9 (0 to 8) plus the 31 singles 9 to 39, and
  // nothing is dropped.
  EXPECT_TRUE(bound_backlog(waiting, {32, 32}).empty());
  ASSERT_EQ(waiting.size(), 32u);
  EXPECT_EQ(waiting[0].summed, 9u);
  EXPECT_FALSE(waiting[0].ref.has_value()) << "the summary stands for no single object";
  EXPECT_EQ(waiting[1].summary, "9");
  EXPECT_EQ(waiting[31].summary, "39");
}

}  // namespace
}  // namespace velmora
