#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ordered_queue.hpp"

namespace velmora {
namespace {

// Each turn takes one item and leaves it running until the test ends it.
struct Recorder {
  std::vector<std::string> started;
  OrderedQueue<std::string> queue{[this] { started.push_back(queue.take()); }};
};

TEST(OrderedQueue, ServesOneItemAtATimeInTheOrderTheyCame) {
  Recorder r;
  r.queue.push("first");
  r.queue.push("second");
  r.queue.push("third");
  EXPECT_EQ(r.started, std::vector<std::string>({"first"}));
  EXPECT_TRUE(r.queue.running());
  r.queue.done();
  EXPECT_EQ(r.started, std::vector<std::string>({"first", "second"}));
  r.queue.done();
  r.queue.done();
  EXPECT_EQ(r.started, std::vector<std::string>({"first", "second", "third"}));
  EXPECT_FALSE(r.queue.running());
  // Idle again: the next item starts at once.
  r.queue.push("fourth");
  EXPECT_EQ(r.started.back(), "fourth");
}

TEST(OrderedQueue, TheOwnersRulesOnTheWaitingItemsHold) {
  Recorder r;
  for (const char* item : {"running", "a", "b", "c"}) r.queue.push(item);
  // A bound that drops the oldest waiting one, and a cancel that empties the list.
  r.queue.waiting().pop_front();
  r.queue.done();
  EXPECT_EQ(r.started, std::vector<std::string>({"running", "b"}));
  r.queue.waiting().clear();
  r.queue.done();
  EXPECT_FALSE(r.queue.running());
  EXPECT_EQ(r.started.size(), 2u);
}

TEST(OrderedQueue, ATurnMayWaitBeforeItTakesItsItem) {
  // As the notification service first finds the bus: a turn of its own, the item still waiting.
  bool ready = false;
  std::vector<std::string> taken;
  OrderedQueue<std::string>* self = nullptr;
  OrderedQueue<std::string> queue{[&] {
    if (!ready) return;  // looking up; done() comes later
    taken.push_back(self->take());
  }};
  self = &queue;
  queue.push("one");
  queue.push("two");
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(queue.waiting().size(), 2u);
  ready = true;
  queue.done();
  EXPECT_EQ(taken, std::vector<std::string>({"one"}));
}

TEST(OrderedQueue, TurnsThatEndAtOnceDoNotNest) {
  // Credential commands with bad arguments are answered in their turn at once; a long run of them
  // must not grow the stack with every item.
  int depth = 0;
  int deepest = 0;
  int served = 0;
  bool hold_first = true;
  OrderedQueue<int>* self = nullptr;
  OrderedQueue<int> queue{[&] {
    ++depth;
    deepest = std::max(deepest, depth);
    self->take();
    ++served;
    if (!hold_first) self->done();
    hold_first = false;
    --depth;
  }};
  self = &queue;
  constexpr int kItems = 200000;
  for (int i = 0; i < kItems; ++i) queue.push(i);
  EXPECT_EQ(served, 1);
  queue.done();
  EXPECT_EQ(served, kItems);
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(queue.running());
}

}  // namespace
}  // namespace velmora
