/*
 * Caps TBB's parallelism process-wide through one control object, kept with the requested number
 * behind a mutex.
 */
#include "platform/image/RenderThreads.h"

#include <tbb/global_control.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

namespace img {
namespace {

struct Limit {
  std::mutex mutex;
  int threads = 0;
  std::unique_ptr<tbb::global_control> control;
};

Limit& limit() {
  static Limit l;
  return l;
}

}  // namespace

void setRenderThreads(int threads) {
  Limit& l = limit();
  std::lock_guard lock(l.mutex);
  l.threads = threads > 0 ? threads : 0;
  // Lifts the old cap; for 0 or less nothing replaces it, leaving none from here.
  l.control.reset();
  if (l.threads > 0)
    l.control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, l.threads);
}

int renderThreads() {
  Limit& l = limit();
  std::lock_guard lock(l.mutex);
  return l.threads;
}

// hardware_concurrency returns 0 when it cannot tell, hence the floor of 1.
int availableRenderThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace img
