#include "platform/image/engine/Buffer.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace img::engine {
namespace {

// Blocks up to this size are recycled; larger ones (rasterised nodes) go back to the system.
constexpr std::size_t kMaxPooledFloats = std::size_t(4) << 20;  // 16 MiB
constexpr std::size_t kMaxPooledBlocks = 8;

struct Block {
  std::unique_ptr<float[]> memory;
  std::size_t floats;
};

struct Pool {
  std::vector<Block> free;
};

// Large blocks (whole rasterised images) are kept process-wide, a few at a time, so
// render after render (a video's frames, a slider's moves) reuses them instead of having
// the system hand out and clear hundreds of megabytes each time.
constexpr std::size_t kMaxLargeBlocks = 3;
constexpr std::size_t kMaxLargeFloats = std::size_t(1) << 28;  // 1 GiB in all

struct LargePool {
  std::mutex mutex;
  std::vector<Block> free;
};

LargePool& largePool() {
  static LargePool p;
  return p;
}

std::unique_ptr<float[]> takeLarge(std::size_t floats, std::size_t& capacity) {
  LargePool& p = largePool();
  std::lock_guard lock(p.mutex);
  auto best = p.free.end();
  for (auto it = p.free.begin(); it != p.free.end(); ++it)
    if (it->floats >= floats && it->floats <= 2 * floats && (best == p.free.end() || it->floats < best->floats)) best = it;
  if (best == p.free.end()) return nullptr;
  capacity = best->floats;
  auto memory = std::move(best->memory);
  p.free.erase(best);
  return memory;
}

void giveLarge(float* memory, std::size_t floats) {
  LargePool& p = largePool();
  std::lock_guard lock(p.mutex);
  std::size_t total = floats;
  for (const Block& b : p.free) total += b.floats;
  while (!p.free.empty() && (p.free.size() >= kMaxLargeBlocks || total > kMaxLargeFloats)) {
    total -= p.free.front().floats;
    p.free.erase(p.free.begin());
  }
  if (floats <= kMaxLargeFloats) p.free.push_back({std::unique_ptr<float[]>(memory), floats});
  else delete[] memory;
}

Pool& pool() {
  thread_local Pool p;
  return p;
}

}  // namespace

std::shared_ptr<float[]> allocatePixels(std::size_t floats) {
  std::unique_ptr<float[]> memory;
  std::size_t capacity = floats;
  if (floats <= kMaxPooledFloats) {
    auto& free = pool().free;
    // The smallest block that fits.
    auto best = free.end();
    for (auto it = free.begin(); it != free.end(); ++it)
      if (it->floats >= floats && (best == free.end() || it->floats < best->floats)) best = it;
    if (best != free.end()) {
      memory = std::move(best->memory);
      capacity = best->floats;
      free.erase(best);
    }
  }
  if (!memory && floats > kMaxPooledFloats) memory = takeLarge(floats, capacity);
  if (!memory) memory.reset(new float[capacity]);
  float* raw = memory.release();
  return std::shared_ptr<float[]>(raw, [capacity](float* p) {
    if (capacity > kMaxPooledFloats) {
      giveLarge(p, capacity);
      return;
    }
    auto& free = pool().free;
    if (free.size() == kMaxPooledBlocks) free.erase(free.begin());  // the oldest goes
    free.push_back({std::unique_ptr<float[]>(p), capacity});
  });
}

void releaseCachedPixels() {
  LargePool& p = largePool();
  std::lock_guard lock(p.mutex);
  p.free.clear();
}

}  // namespace img::engine
