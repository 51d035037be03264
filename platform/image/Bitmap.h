#pragma once
// A rectangle of pixels in memory: RGBA or BGRA with premultiplied alpha last, rows
// from top to bottom, in a colour space. Copies share the pixels (a bitmap is a
// handle); Bitmap::copy makes an independent one. A bitmap can also wrap memory it does
// not own (a video pixel buffer), kept alive by an owner handle.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/image/ColorSpace.h"
#include "platform/image/RowArrival.h"

namespace img {

enum class PixelFormat {
  RGBA8,  // 8 bits per channel
  BGRA8,  // 8 bits per channel, blue first (video pixel buffers)
  RGBAf,  // 32-bit float per channel
};

std::size_t bytesPerPixel(PixelFormat format);

class Bitmap {
 public:
  Bitmap() = default;

  // A transparent (all zero) bitmap; empty when the size is not positive or too large.
  static Bitmap make(int width, int height, PixelFormat format, ColorSpace colorSpace = ColorSpace::SRGB);
  // The same with unspecified pixels (reused memory is not cleared): for a destination every
  // pixel of which is about to be written, as a render's is.
  static Bitmap makeForOverwrite(int width, int height, PixelFormat format, ColorSpace colorSpace = ColorSpace::SRGB);
  // Wraps memory without copying; `owner` keeps it alive as long as any copy exists.
  static Bitmap wrap(void* pixels, int width, int height, std::size_t rowBytes, PixelFormat format,
                     ColorSpace colorSpace, std::shared_ptr<void> owner);
  // `bitmap` while another thread still writes its rows: row(y) waits until row y has
  // arrived and data() until all have. The writer keeps its own pointer to the pixels.
  static Bitmap arriving(Bitmap bitmap, std::shared_ptr<const RowArrival> arrival);

  bool empty() const { return !pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t rowBytes() const { return rowBytes_; }
  PixelFormat format() const { return format_; }
  ColorSpace colorSpace() const { return colorSpace_; }
  // Points per pixel of a drawing canvas (1 unless made for a scaled screen).
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale; }

  std::uint8_t* row(int y) {
    waitFor(y + 1);
    return pixels_ + static_cast<std::size_t>(y) * rowBytes_;
  }
  const std::uint8_t* row(int y) const {
    waitFor(y + 1);
    return pixels_ + static_cast<std::size_t>(y) * rowBytes_;
  }
  std::uint8_t* data() {
    waitFor(height_);
    return pixels_;
  }
  const std::uint8_t* data() const {
    waitFor(height_);
    return pixels_;
  }

  // A deep copy with tightly packed rows.
  Bitmap copy() const;

 private:
  void waitFor(int rows) const {
    if (arrival_) arrival_->waitFor(rows);
  }

  std::shared_ptr<void> owner_;
  std::shared_ptr<const RowArrival> arrival_;
  std::uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
  std::size_t rowBytes_ = 0;
  PixelFormat format_ = PixelFormat::RGBA8;
  ColorSpace colorSpace_ = ColorSpace::SRGB;
  double scale_ = 1;
};

}  // namespace img
