// Items served one turn at a time, in the order they came: the waiting list and
// the one-at-a-time flag that the host's asynchronous services share. What a
// turn does, and any rule about which items wait (a bound, a cancel), stays
// with the service, which reaches the list through waiting().
#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace velmora {

template <typename Item>
class OrderedQueue {
 public:
  // `turn` runs whenever an item waits and no turn is running. It takes the
  // item with take() (or first does work of its own, such as finding the
  // service, and takes it in a later turn) and ends with done(), at once or
  // from a callback later.
  explicit OrderedQueue(std::function<void()> turn) : turn_(std::move(turn)) {}
  OrderedQueue(const OrderedQueue&) = delete;
  OrderedQueue& operator=(const OrderedQueue&) = delete;

  void push(Item item) {
    waiting_.push_back(std::move(item));
    serve();
  }

  // The oldest waiting item, for the turn that is running.
  Item take() {
    Item item = std::move(waiting_.front());
    waiting_.pop_front();
    return item;
  }

  // Ends the running turn; the next waiting item gets its own.
  void done() {
    running_ = false;
    serve();
  }

  bool running() const { return running_; }
  std::deque<Item>& waiting() { return waiting_; }

 private:
  void serve() {
    // A turn that ends at once calls done() from inside turn_: the loop below
    // goes on instead, so a long run of such turns does not nest.
    if (serving_) return;
    serving_ = true;
    while (!running_ && !waiting_.empty()) {
      running_ = true;
      turn_();
    }
    serving_ = false;
  }

  std::function<void()> turn_;
  std::deque<Item> waiting_;
  bool running_ = false;
  bool serving_ = false;
};

}  // namespace velmora
