#pragma once
// Pixels in flight: 32-bit float RGBA, premultiplied, in the working space, over a
// region of the pixel grid. Row r of the buffer is grid row region.y + r (bottom-up,
// like the coordinates). A buffer may be a view into the rows of a larger one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/image/Geometry.h"

namespace img::engine {

// Pixel memory for buffers. Blocks are kept for reuse by the thread that frees them, so
// the tiles of a render reuse warm memory instead of asking the system for more.
std::shared_ptr<float[]> allocatePixels(std::size_t floats);
// Gives the large blocks kept for reuse back to the system.
void releaseCachedPixels();

class Buffer {
 public:
  Buffer() = default;
  // Uninitialised pixels: whoever fills the buffer writes every pixel.
  explicit Buffer(const IRect& region)
      : region_(region),
        stride_(static_cast<std::size_t>(region.width) * 4),
        storage_(region.isEmpty() ? nullptr : allocatePixels(stride_ * static_cast<std::size_t>(region.height))),
        base_(storage_.get()) {}

  const IRect& region() const { return region_; }
  std::int64_t width() const { return region_.width; }
  std::int64_t height() const { return region_.height; }
  std::size_t stride() const { return stride_; }  // floats from one row to the next

  float* row(std::int64_t y) { return base_ + static_cast<std::size_t>(y - region_.y) * stride_; }
  const float* row(std::int64_t y) const { return base_ + static_cast<std::size_t>(y - region_.y) * stride_; }
  float* at(std::int64_t x, std::int64_t y) { return row(y) + static_cast<std::size_t>(x - region_.x) * 4; }
  const float* at(std::int64_t x, std::int64_t y) const {
    return row(y) + static_cast<std::size_t>(x - region_.x) * 4;
  }

  // A view of `sub` (which must lie inside this buffer) sharing the pixels.
  Buffer view(const IRect& sub) {
    Buffer v;
    v.region_ = sub;
    v.stride_ = stride_;
    v.storage_ = storage_;
    v.base_ = sub.isEmpty() ? nullptr : at(sub.x, sub.y);
    return v;
  }

  void fill(float value = 0) {
    for (std::int64_t y = region_.y; y < region_.maxY(); ++y) {
      float* r = row(y);
      for (std::size_t i = 0; i < static_cast<std::size_t>(width()) * 4; ++i) r[i] = value;
    }
  }

  // Transparent black outside `keep`.
  void clearOutside(const IRect& keep) {
    const IRect inside = region_.intersection(keep);
    for (std::int64_t y = region_.y; y < region_.maxY(); ++y) {
      float* r = row(y);
      if (inside.isEmpty() || y < inside.y || y >= inside.maxY()) {
        std::memset(r, 0, static_cast<std::size_t>(width()) * 16);
        continue;
      }
      std::memset(r, 0, static_cast<std::size_t>(inside.x - region_.x) * 16);
      std::memset(at(inside.maxX(), y), 0, static_cast<std::size_t>(region_.maxX() - inside.maxX()) * 16);
    }
  }

  // Takes `other`'s pixels for its own, without copying, when both cover the same region
  // and this buffer is a whole one that nothing else sees (no view of it, not a view
  // itself); false, and nothing changed, otherwise.
  bool takePixels(Buffer& other) {
    // Both must own their pixels alone: a reader may still share the other's.
    if (region_ != other.region_ || !storage_ || storage_.use_count() != 1 || base_ != storage_.get() ||
        other.storage_.use_count() != 1 || other.base_ != other.storage_.get())
      return false;
    *this = std::move(other);
    return true;
  }

  // Copies the overlap with `source`; the rest of this buffer is cleared.
  void copyFrom(const Buffer& source) {
    const IRect overlap = region_.intersection(source.region());
    clearOutside(overlap);
    for (std::int64_t y = overlap.y; y < overlap.maxY(); ++y)
      std::memcpy(at(overlap.x, y), source.at(overlap.x, y), static_cast<std::size_t>(overlap.width) * 16);
  }

 private:
  IRect region_;
  std::size_t stride_ = 0;
  std::shared_ptr<float[]> storage_;
  float* base_ = nullptr;
};

}  // namespace img::engine
