#pragma once
// Renders images. A context fixes the working colour space (device RGB: no colour
// management; or linear sRGB) and the precision of intermediate results. Renders run
// their tiles on a thread pool; separate renders may run at the same time on different
// threads, also through one context.
#include <functional>
#include <optional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/image/Image.h"

namespace img {

struct ContextOptions {
  WorkingSpace workingSpace = WorkingSpace::DeviceRGB;
  WorkingFormat workingFormat = WorkingFormat::RGBAf;
  ColorSpace outputColorSpace = ColorSpace::SRGB;
};

class Context {
 public:
  explicit Context(ContextOptions options = {}) : options_(options) {}

  const ContextOptions& options() const { return options_; }

  // The largest render accepted, in pixels and along either side.
  static constexpr long long kMaxRenderPixels = 400'000'000LL;
  static constexpr long long kMaxRenderSide = 1 << 18;

  // Renders `rect` (rounded outwards to whole pixels) of `image` into a new bitmap in
  // the output colour space (or `colorSpace`). Nothing (and `error`) for a null image,
  // an empty, infinite or too large rectangle.
  std::optional<Bitmap> render(const Image& image, const Rect& rect, PixelFormat format = PixelFormat::RGBA8,
                               std::optional<ColorSpace> colorSpace = std::nullopt,
                               std::string* error = nullptr) const;

  // Renders into the caller's bitmap (a video frame's pixel buffer, any format), whose
  // size must match the rectangle.
  bool render(const Image& image, const Rect& rect, Bitmap& destination, std::string* error = nullptr) const;

  // Renders `rect` in bands of `bandRows` rows from the top, handing each band (at most
  // `bandRows` tall, in the output colour space) to `deliver` with the index of its first
  // row, so that a writer can take the picture while the rest is made and no bitmap of
  // the whole exists. Parts of the picture computed once per render (a blur over all of
  // it, say) are computed once for all bands. False (and `error`) when the render cannot
  // start or `deliver` returns false.
  using BandDelivery = std::function<bool(Bitmap band, int firstRow)>;
  bool renderBands(const Image& image, const Rect& rect, PixelFormat format, int bandRows,
                   const BandDelivery& deliver, std::string* error = nullptr) const;

 private:
  ContextOptions options_;
};

}  // namespace img
