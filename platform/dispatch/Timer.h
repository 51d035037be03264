#pragma once
// A one-shot timer: after a delay, its block is queued on the given queue, unless the
// timer was cancelled or destroyed first.
#include <chrono>
#include <memory>

#include "platform/dispatch/Block.h"

namespace dispatch {

class Timer {
 public:
  Timer(std::chrono::milliseconds delay, Queue& queue, Block block);
  ~Timer();  // cancels
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void cancel();
  bool fired() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dispatch
