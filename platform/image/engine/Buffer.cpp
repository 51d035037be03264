#include "platform/image/engine/Buffer.h"

#include <algorithm>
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
  if (!memory) memory.reset(new float[capacity]);
  float* raw = memory.release();
  return std::shared_ptr<float[]>(raw, [capacity](float* p) {
    if (capacity > kMaxPooledFloats) {
      delete[] p;
      return;
    }
    auto& free = pool().free;
    if (free.size() == kMaxPooledBlocks) free.erase(free.begin());  // the oldest goes
    free.push_back({std::unique_ptr<float[]>(p), capacity});
  });
}

}  // namespace img::engine
