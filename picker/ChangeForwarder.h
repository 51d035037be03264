#pragma once
// A library change observer that hands each change to a function, until detached.
// Detaching waits for a call in progress, so the function's owner may go away right
// after (the library may still hold the observer a moment longer).
#include <functional>
#include <mutex>

#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class ChangeForwarder final : public photos::ChangeObserver {
 public:
  using Handler = std::function<void(const photos::ChangeInstance&)>;
  explicit ChangeForwarder(Handler handler) : handler_(std::move(handler)) {}

  void photoLibraryDidChange(const photos::ChangeInstance& change) override {
    std::lock_guard lock(mutex_);
    if (handler_) handler_(change);
  }
  void detach() {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
  }

 private:
  std::mutex mutex_;
  Handler handler_;
};

}  // namespace orvane
