/*
 * Routes main-queue work to an installed queue or, failing that, to a built-in one whose blocks
 * wait until some thread pumps it.
 */
#include "platform/dispatch/MainQueue.h"

#include <atomic>

namespace dispatch {
namespace {
std::atomic<Queue*> installed{nullptr};
}

PumpableMainQueue& pumpableMain() {
  static PumpableMainQueue queue;
  return queue;
}

Queue& main() {
  Queue* q = installed.load();
  return q ? *q : pumpableMain();
}

// Only the pointer is kept, so the queue must outlive its use here.
void setMainQueue(Queue* queue) { installed.store(queue); }

void PumpableMainQueue::async(Block block) {
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
  }
  arrived_.notify_all();
}

size_t PumpableMainQueue::pump() {
  size_t ran = 0;
  for (;;) {
    Block block;
    {
      std::lock_guard lock(mutex_);
      if (blocks_.empty()) return ran;
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    // Run without the lock, so a block may call async on this same queue; the loop then picks up
    // what it added.
    block();
    ++ran;
  }
}

size_t PumpableMainQueue::pumpFor(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, timeout, [this] { return !blocks_.empty(); });
  }
  return pump();
}

}  // namespace dispatch
