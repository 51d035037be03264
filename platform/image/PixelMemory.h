#pragma once
// Memory for whole pictures. Large blocks come straight from the system as zeroed pages,
// in huge pages where the kernel offers them, so that a 24-megapixel picture costs a few
// dozen page faults rather than tens of thousands, and no separate clearing pass.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace img {

// Called once at the start of a program that renders: blocks of up to 32 MB (video
// frames, decoder buffers, tiles) are allocated and freed at a high rate, and by default
// each would be mapped and unmapped anew, faulting all its pages in again on every reuse.
// Keeps such blocks in the heap and freed memory in the process for the next one.
void keepFreedPictureMemory();

// `bytes` of zeroed memory straight from the system, in huge pages where the kernel offers
// them (hundreds of megabytes in 4 KiB pages cost a page fault each); nullptr when refused.
// Given back with unmapPictureMemory.
void* mapPictureMemory(std::size_t bytes);
void unmapPictureMemory(void* memory, std::size_t bytes);

// `bytes` of zeroed memory, aligned for any pixel type. Unless `zeroed`, a block given
// back earlier may come with what it held: for a destination about to be written whole.
std::shared_ptr<std::uint8_t[]> allocatePictureBytes(std::size_t bytes, bool zeroed = true);

// While a decoder fills a large fresh block from its start, faults the block's pages in on
// another core from its end: handing out fresh pages (zeroing them, and in a virtual
// machine backing them) can cost as much as decoding into them. Only maps pages, never
// changes a byte, so it may run while the block is written. Stops, and waits for the
// other thread, when destroyed: before the block can be freed.
class PagesFaultedIn {
 public:
  PagesFaultedIn(std::uint8_t* memory, std::size_t bytes);
  ~PagesFaultedIn();
  PagesFaultedIn(const PagesFaultedIn&) = delete;
  PagesFaultedIn& operator=(const PagesFaultedIn&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A growable byte block on that memory (for decoders that learn the size late).
class PictureBytes {
 public:
  void resize(std::size_t bytes) {
    storage_ = allocatePictureBytes(bytes);
    size_ = bytes;
  }
  std::uint8_t* data() { return storage_.get(); }
  const std::uint8_t* data() const { return storage_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t& operator[](std::size_t i) { return storage_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return storage_[i]; }
  const std::shared_ptr<std::uint8_t[]>& storage() const { return storage_; }

 private:
  std::shared_ptr<std::uint8_t[]> storage_;
  std::size_t size_ = 0;
};

}  // namespace img
