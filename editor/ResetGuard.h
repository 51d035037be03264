#pragma once
// The half second after a tool is reset to its default, during which a slider that is
// still moving (the rest of the double-click's drag) cannot take the tool away from the
// default again. A new reset starts the half second again.
#include <chrono>
#include <functional>

namespace orvane {

class ResetGuard {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDuration{500};

  explicit ResetGuard(std::function<Clock::time_point()> now = Clock::now) : now_(std::move(now)) {}

  void start() { until_ = now_() + kDuration; }
  bool isValid() const { return now_() < until_; }
  void invalidate() { until_ = {}; }

 private:
  std::function<Clock::time_point()> now_;
  Clock::time_point until_{};
};

}  // namespace orvane
