#pragma once
// The main queue: blocks that must run on the thread of the interface. The desktop
// application installs a hook that posts into its event loop; tests and command-line
// programs use a PumpableMainQueue and run its blocks where they choose.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/dispatch/Block.h"

namespace dispatch {

// The process's main queue. Until a hook is installed, blocks wait in a process-wide
// PumpableMainQueue (see pumpableMain()).
Queue& main();

// Installs where main() sends its blocks; nullptr goes back to the pumpable queue.
void setMainQueue(Queue* queue);

class PumpableMainQueue final : public Queue {
 public:
  void async(Block block) override;
  // Runs every block queued so far, and those they queue in turn; returns how many ran.
  size_t pump();
  // Waits up to `timeout` for at least one block, then pumps.
  size_t pumpFor(std::chrono::milliseconds timeout);

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Block> blocks_;
};

PumpableMainQueue& pumpableMain();

}  // namespace dispatch
