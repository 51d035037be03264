#pragma once
// A counting semaphore with a timed wait, for the blocking waits the product allows
// (never on the render queue waiting for the main thread).
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dispatch {

class Semaphore {
 public:
  explicit Semaphore(long initial = 0) : count_(initial) {}

  void signal() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_ > 0; });
    --count_;
  }

  // False when the timeout passed without a signal.
  template <class Rep, class Period>
  bool waitFor(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long count_;
};

}  // namespace dispatch
