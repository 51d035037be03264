/*
 * Creates, wraps and copies pixel memory. The allocating factories go through allocated, which
 * checks the size and hands its storage to wrap, where the fields are filled in. Bad sizes give an
 * empty bitmap instead of an exception, so callers test empty().
 */
#include "platform/image/Bitmap.h"

#include <cstring>
#include <vector>

#include "platform/image/PixelMemory.h"

namespace img {
namespace {
// 2^31 bytes per row and 2^34 bytes in all keep every offset computation far from overflow.
constexpr std::size_t kMaxBytes = std::size_t(1) << 34;
}  // namespace

std::size_t bytesPerPixel(PixelFormat format) { return format == PixelFormat::RGBAf ? 16 : 4; }

namespace {

Bitmap allocated(int width, int height, PixelFormat format, ColorSpace colorSpace, bool zeroed) {
  if (width <= 0 || height <= 0) return {};
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel(format);
  // Dividing the limit keeps the check itself from overflowing. With 65536 pixels of 4 bytes a row
  // takes 2^18 bytes, so up to 65536 rows pass.
  if (rowBytes > kMaxBytes / static_cast<std::size_t>(height)) return {};
  std::shared_ptr<std::uint8_t[]> storage = allocatePictureBytes(rowBytes * static_cast<std::size_t>(height), zeroed);
  // Taken before the move below, because the order in which arguments are evaluated is
  // unspecified.
  std::uint8_t* pixels = storage.get();
  return Bitmap::wrap(pixels, width, height, rowBytes, format, colorSpace, std::move(storage));
}

}  // namespace

Bitmap Bitmap::make(int width, int height, PixelFormat format, ColorSpace colorSpace) {
  return allocated(width, height, format, colorSpace, true);
}

Bitmap Bitmap::makeForOverwrite(int width, int height, PixelFormat format, ColorSpace colorSpace) {
  return allocated(width, height, format, colorSpace, false);
}

Bitmap Bitmap::wrap(void* pixels, int width, int height, std::size_t rowBytes, PixelFormat format,
                    ColorSpace colorSpace, std::shared_ptr<void> owner) {
  Bitmap b;
  if (!pixels || width <= 0 || height <= 0 || rowBytes < static_cast<std::size_t>(width) * bytesPerPixel(format))
    return b;
  b.owner_ = std::move(owner);
  b.pixels_ = static_cast<std::uint8_t*>(pixels);
  b.width_ = width;
  b.height_ = height;
  b.rowBytes_ = rowBytes;
  b.format_ = format;
  b.colorSpace_ = colorSpace;
  return b;
}

Bitmap Bitmap::arriving(Bitmap bitmap, std::shared_ptr<const RowArrival> arrival) {
  bitmap.arrival_ = std::move(arrival);
  return bitmap;
}

Bitmap Bitmap::copy() const {
  if (empty()) return {};
  Bitmap out = make(width_, height_, format_, colorSpace_);
  out.scale_ = scale_;
  const std::size_t bytes = static_cast<std::size_t>(width_) * bytesPerPixel(format_);
  // Row by row, since a wrapped source may have padding after its pixels; row(y) also waits for
  // rows still arriving.
  for (int y = 0; y < height_; ++y) std::memcpy(out.row(y), row(y), bytes);
  return out;
}

}  // namespace img
