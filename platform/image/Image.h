#pragma once
// An image: an immutable recipe for pixels, cheap to copy, computed only when a Context
// renders it. Its extent may be infinite; outside the extent every pixel is transparent
// black. Coordinates have their origin at the bottom left.
#include <memory>

#include "platform/image/Bitmap.h"
#include "platform/image/Geometry.h"
#include "platform/image/engine/Node.h"

namespace img {

class Image {
 public:
  Image() = default;  // the null image

  // The bitmap's pixels at (0, 0, width, height), in the bitmap's colour space. The image
  // shares the pixels: do not write into the bitmap while images of it are in use.
  static Image fromBitmap(const Bitmap& bitmap);
  // A video frame (a BGRA8 bitmap wrapping the frame's memory), without copying.
  static Image fromPixelBuffer(const Bitmap& frame) { return fromBitmap(frame); }
  // One colour (not premultiplied) over an infinite extent.
  static Image constantColor(float r, float g, float b, float a);
  static Image fromNode(engine::NodePtr node);

  bool isNull() const { return !node_; }
  explicit operator bool() const { return node_ != nullptr; }
  Rect extent() const { return node_ ? node_->extent() : Rect::null(); }

  Image cropped(const Rect& rect) const;
  Image transformed(const AffineTransform& transform) const;
  Image clampedToExtent() const;
  // This image over `background` (source-over compositing).
  Image composited(const Image& background) const;

  const engine::NodePtr& node() const { return node_; }

 private:
  explicit Image(engine::NodePtr node) : node_(std::move(node)) {}
  engine::NodePtr node_;
};

}  // namespace img
