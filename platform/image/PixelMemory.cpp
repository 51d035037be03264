#include "platform/image/PixelMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstring>

namespace img {
namespace {
constexpr std::size_t kLargeBlock = std::size_t(4) << 20;
}

void keepFreedPictureMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
}

std::shared_ptr<std::uint8_t[]> allocatePictureBytes(std::size_t bytes) {
  if (bytes >= kLargeBlock) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      madvise(p, bytes, MADV_HUGEPAGE);  // a hint; fine when the kernel declines
      return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(p),
                                             [bytes](std::uint8_t* q) { munmap(q, bytes); });
    }
  }
  return std::shared_ptr<std::uint8_t[]>(new std::uint8_t[bytes == 0 ? 1 : bytes]());
}

}  // namespace img
