#pragma once
// Renders images. A context fixes the working colour space (device RGB: no colour
// management; or linear sRGB) and the precision of intermediate results. Renders run
// their tiles on a thread pool; separate renders may run at the same time on different
// threads, also through one context.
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

 private:
  ContextOptions options_;
};

}  // namespace img
