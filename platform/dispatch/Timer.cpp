#include "platform/dispatch/Timer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace dispatch {

struct Timer::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool cancelled = false;
  bool fired = false;
};

Timer::Timer(std::chrono::milliseconds delay, Queue& queue, Block block) : state_(std::make_shared<State>()) {
  // The waiting thread shares only the state, so a destroyed Timer never leaves it
  // pointing at freed memory.
  std::thread([state = state_, delay, &queue, block = std::move(block)]() mutable {
    std::unique_lock lock(state->mutex);
    if (state->changed.wait_for(lock, delay, [&] { return state->cancelled; })) return;
    state->fired = true;
    queue.async(std::move(block));
  }).detach();
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
}

bool Timer::fired() const {
  std::lock_guard lock(state_->mutex);
  return state_->fired;
}

}  // namespace dispatch
