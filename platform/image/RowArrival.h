#pragma once
// The rows of a picture that another thread is still writing, top to bottom. Readers
// wait for the rows they need; the writer says how many rows are done, and may say so
// in any number of steps. A bitmap holding one (Bitmap::arriving) waits in row() and
// data(), so the picture can be handed out before it is complete.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace img {

class RowArrival {
 public:
  explicit RowArrival(int height) : height_(height) {}

  // The first `rows` rows are written; fewer than before changes nothing.
  void arrived(int rows);
  // Every row is written (or will not be: the writer has given up and filled the rest).
  void complete() { arrived(height_); }

  // Blocks until the first `rows` rows are written.
  void waitFor(int rows) const {
    if (rows_.load(std::memory_order_acquire) < rows) block(rows);
  }
  bool isComplete() const { return rows_.load(std::memory_order_acquire) >= height_; }

 private:
  void block(int rows) const;

  const int height_;
  std::atomic<int> rows_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

}  // namespace img
