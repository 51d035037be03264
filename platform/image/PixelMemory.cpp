#include "platform/image/PixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace img {
namespace {
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;

// Freed blocks of a few megabytes (the bands of a picture written as it renders, video
// frames) are kept for the next block of the same size: clearing one costs far less
// than the system handing out and zeroing fresh pages, a fault per page.
constexpr std::size_t kMaxKeptBlock = std::size_t(64) << 20;
constexpr std::size_t kMaxKeptBlocks = 4;

struct KeptBlock {
  void* memory;
  std::size_t bytes;
};

struct KeptBlocks {
  std::mutex mutex;
  std::vector<KeptBlock> blocks;
};

KeptBlocks& kept() {
  static KeptBlocks* k = new KeptBlocks;  // never destroyed: blocks may be freed during exit
  return *k;
}

void* takeKept(std::size_t bytes) {
  KeptBlocks& k = kept();
  std::lock_guard lock(k.mutex);
  for (auto it = k.blocks.begin(); it != k.blocks.end(); ++it)
    if (it->bytes == bytes) {
      void* memory = it->memory;
      k.blocks.erase(it);
      return memory;
    }
  return nullptr;
}

void giveBack(void* memory, std::size_t bytes) {
  if (bytes <= kMaxKeptBlock) {
    KeptBlocks& k = kept();
    std::lock_guard lock(k.mutex);
    if (k.blocks.size() == kMaxKeptBlocks) {
      unmapPictureMemory(k.blocks.front().memory, k.blocks.front().bytes);
      k.blocks.erase(k.blocks.begin());
    }
    k.blocks.push_back({memory, bytes});
    return;
  }
  unmapPictureMemory(memory, bytes);
}

}  // namespace

void* mapPictureMemory(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  madvise(p, bytes, MADV_HUGEPAGE);  // a hint; fine when the kernel declines
  return p;
}

void unmapPictureMemory(void* memory, std::size_t bytes) { munmap(memory, bytes); }

PagesFaultedIn::PagesFaultedIn(std::uint8_t* memory, std::size_t bytes) {
  // Worth a thread only for a picture of tens of megabytes, and only with a core to spare.
  constexpr std::size_t kWorthIt = std::size_t(32) << 20, kStep = std::size_t(2) << 20;
  if (!memory || bytes < kWorthIt || std::thread::hardware_concurrency() < 2) return;
  thread_ = std::thread([this, memory, bytes] {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = (std::uintptr_t(memory) + page - 1) / page * page;
    for (auto end = std::uintptr_t(memory) + bytes; end > start && !stop_.load(std::memory_order_relaxed);) {
      const auto from = std::max(start, end > kStep ? (end - kStep) / page * page : start);
      // Whole pages only; a kernel without MADV_POPULATE_WRITE (before 5.14) ends the work.
      if (madvise(reinterpret_cast<void*>(from), (end - from) / page * page, MADV_POPULATE_WRITE) != 0) break;
      end = from;
    }
  });
}

PagesFaultedIn::~PagesFaultedIn() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void keepFreedPictureMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

std::shared_ptr<std::uint8_t[]> allocatePictureBytes(std::size_t bytes, bool zeroed) {
  if (bytes >= kLargeBlock) {
    void* p = takeKept(bytes);
    if (p) {
      if (zeroed) std::memset(p, 0, bytes);
    } else {
      p = mapPictureMemory(bytes);
    }
    if (p)
      return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(p), [bytes](std::uint8_t* q) { giveBack(q, bytes); });
  }
  const std::size_t size = bytes == 0 ? 1 : bytes;
  return std::shared_ptr<std::uint8_t[]>(zeroed ? new std::uint8_t[size]() : new std::uint8_t[size]);
}

}  // namespace img
