#pragma once
// A labelled serial queue: blocks run one at a time on the queue's own thread, in the
// order they were queued; none is merged or dropped. Destroying the queue runs what is
// already queued, then joins the thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dispatch/Block.h"

namespace dispatch {

class SerialQueue final : public Queue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const std::string& label() const { return label_; }

  void async(Block block) override;
  // Runs `block` on the queue and waits for it. Calling it from a block of this same
  // queue would wait forever, so that case runs the block directly.
  void sync(const Block& block);
  bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

 private:
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Block> blocks_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace dispatch
