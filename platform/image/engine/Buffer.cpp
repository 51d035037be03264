#include "platform/image/engine/Buffer.h"

#include "platform/image/PixelMemory.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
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

// A whole rasterised image straight from the system (mapPictureMemory).
class MappedBlock {
 public:
  explicit MappedBlock(std::size_t floats)
      : memory_(static_cast<float*>(mapPictureMemory(floats * sizeof(float)))), floats_(floats) {
    if (!memory_) throw std::bad_alloc();
  }
  MappedBlock(MappedBlock&& other) noexcept
      : memory_(std::exchange(other.memory_, nullptr)), floats_(std::exchange(other.floats_, 0)) {}
  MappedBlock& operator=(MappedBlock&& other) noexcept {
    std::swap(memory_, other.memory_);
    std::swap(floats_, other.floats_);
    return *this;
  }
  ~MappedBlock() {
    if (memory_) unmapPictureMemory(memory_, floats_ * sizeof(float));
  }
  float* release() { return std::exchange(memory_, nullptr); }
  std::size_t floats() const { return floats_; }

  // Takes back a block that release() gave out.
  static MappedBlock adopt(float* memory, std::size_t floats) {
    MappedBlock block;
    block.memory_ = memory;
    block.floats_ = floats;
    return block;
  }

 private:
  MappedBlock() = default;
  float* memory_ = nullptr;
  std::size_t floats_ = 0;
};

// Large blocks (whole rasterised images) are kept process-wide, a few at a time, so
// render after render (a video's frames, a slider's moves) reuses them instead of having
// the system hand out and clear hundreds of megabytes each time.
constexpr std::size_t kMaxLargeBlocks = 3;
constexpr std::size_t kMaxLargeFloats = std::size_t(1) << 28;  // 1 GiB in all

struct LargePool {
  std::mutex mutex;
  std::vector<MappedBlock> free;
};

LargePool& largePool() {
  static LargePool p;
  return p;
}

// A kept block of at least `floats` (and not more than twice that), else a new one.
MappedBlock takeLarge(std::size_t floats) {
  LargePool& p = largePool();
  {
    std::lock_guard lock(p.mutex);
    auto best = p.free.end();
    for (auto it = p.free.begin(); it != p.free.end(); ++it)
      if (it->floats() >= floats && it->floats() <= 2 * floats && (best == p.free.end() || it->floats() < best->floats()))
        best = it;
    if (best != p.free.end()) {
      MappedBlock block = std::move(*best);
      p.free.erase(best);
      return block;
    }
  }
  return MappedBlock(floats);
}

void giveLarge(MappedBlock block) {
  LargePool& p = largePool();
  std::lock_guard lock(p.mutex);
  std::size_t total = block.floats();
  for (const MappedBlock& b : p.free) total += b.floats();
  while (!p.free.empty() && (p.free.size() >= kMaxLargeBlocks || total > kMaxLargeFloats)) {
    total -= p.free.front().floats();
    p.free.erase(p.free.begin());
  }
  if (block.floats() <= kMaxLargeFloats) p.free.push_back(std::move(block));
}

Pool& pool() {
  thread_local Pool p;
  return p;
}

}  // namespace

std::shared_ptr<float[]> allocatePixels(std::size_t floats) {
  if (floats > kMaxPooledFloats) {
    MappedBlock block = takeLarge(floats);
    const std::size_t capacity = block.floats();
    return std::shared_ptr<float[]>(block.release(), [capacity](float* p) {
      giveLarge(MappedBlock::adopt(p, capacity));
    });
  }
  std::unique_ptr<float[]> memory;
  std::size_t capacity = floats;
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
  if (!memory) memory.reset(new float[capacity]);
  return std::shared_ptr<float[]>(memory.release(), [capacity](float* p) {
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
