#pragma once
// Values from a control that moves faster than frames are drawn (a slider dragged at the
// pointer's rate): a value is delivered at most once per drawn frame, the latest one wins,
// and the last value of a drag is always delivered. The render queue then never holds
// more than the frame being made and the one after it. Used on one thread (the main one).
#include <functional>
#include <optional>
#include <utility>

namespace orvane {

template <class Value>
class InputCoalescer {
 public:
  explicit InputCoalescer(std::function<void(const Value&)> deliver) : deliver_(std::move(deliver)) {}

  // A value while the control moves.
  void offer(const Value& value) {
    if (awaitingFrame_) {
      pending_ = value;
      return;
    }
    send(value);
  }

  // The control was let go at `value`: it waits like any other value, and since nothing
  // follows it, it is the one delivered.
  void finish(const Value& value) { offer(value); }

  // The frame for the last delivered value was drawn: the newest waiting value goes.
  void frameDrawn() {
    awaitingFrame_ = false;
    if (!pending_) return;
    Value next = std::move(*pending_);
    pending_.reset();
    send(next);
  }

  bool hasPending() const { return pending_.has_value(); }

 private:
  void send(const Value& value) {
    awaitingFrame_ = true;
    deliver_(value);
  }

  std::function<void(const Value&)> deliver_;
  std::optional<Value> pending_;
  bool awaitingFrame_ = false;
};

}  // namespace orvane
