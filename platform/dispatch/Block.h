#pragma once
#include <functional>

namespace dispatch {

using Block = std::function<void()>;

// Anything that runs blocks: a serial queue, the main queue.
class Queue {
 public:
  virtual ~Queue() = default;
  virtual void async(Block block) = 0;
};

}  // namespace dispatch
