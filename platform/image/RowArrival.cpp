/*
 * Publishes a growing row count under a mutex and wakes waiting readers.
 */
#include "platform/image/RowArrival.h"

#include <algorithm>

namespace img {

void RowArrival::arrived(int rows) {
  {
    std::lock_guard lock(mutex_);
    if (rows <= rows_.load(std::memory_order_relaxed)) return;
    rows_.store(std::min(rows, height_), std::memory_order_release);
  }
  changed_.notify_all();
}

void RowArrival::block(int rows) const {
  // rows_ never passes height_, so waiting for 120 of 100 rows would hang unclamped.
  rows = std::min(rows, height_);
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return rows_.load(std::memory_order_acquire) >= rows; });
}

}  // namespace img
