/*
 * Feeds one worker thread from a locked list: async appends and wakes it, and run takes blocks
 * from the front.
 */
#include "platform/dispatch/SerialQueue.h"

#include <future>

namespace dispatch {

// `worker_` is the last member declared, so the others exist before its thread enters run.
SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void SerialQueue::async(Block block) {
  {
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
  }
  wake_.notify_one();
}

void SerialQueue::sync(const Block& block) {
  if (isCurrent()) {
    block();
    return;
  }
  std::promise<void> done;
  // Capturing by reference works because sync stays here until the block has run.
  async([&] {
    block();
    done.set_value();
  });
  done.get_future().wait();
}

void SerialQueue::run() {
  for (;;) {
    Block block;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
      if (blocks_.empty()) return;  // stopping, and everything queued has run
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    // Run without the lock, so blocks can queue more work.
    block();
  }
}

}  // namespace dispatch
