/*
 * Builds images by wrapping nodes: each operation puts the current node inside a new one and
 * leaves the original image as it was, so no pixels are computed here. Steps that would change
 * nothing return an existing image, which keeps the chain short.
 */
#include "platform/image/Image.h"

#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BlendKernels.h"

namespace img {

Image Image::fromBitmap(const Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  return Image(std::make_shared<engine::SourceNode>(bitmap));
}

Image Image::constantColor(float r, float g, float b, float a) {
  // Nodes carry premultiplied colour: (1, 0.5, 0, 0.5) is stored as (0.5, 0.25, 0, 0.5).
  const float rgba[4] = {r * a, g * a, b * a, a};
  return Image(std::make_shared<engine::ConstantNode>(rgba, Rect::infinite()));
}

Image Image::fromNode(engine::NodePtr node) { return Image(std::move(node)); }

Image Image::cropped(const Rect& rect) const {
  if (!node_) return {};
  return Image(std::make_shared<engine::CropNode>(node_, rect));
}

Image Image::transformed(const AffineTransform& transform) const {
  if (!node_ || transform.isIdentity()) return *this;
  if (!transform.isInvertible()) {  // everything collapses onto a line: nothing is left to see
    const float clear[4] = {0, 0, 0, 0};
    return Image(std::make_shared<engine::ConstantNode>(clear, Rect::null()));
  }
  return Image(std::make_shared<engine::TransformNode>(node_, transform));
}

Image Image::clampedToExtent() const {
  if (!node_ || extent().isInfinite()) return *this;
  return Image(std::make_shared<engine::ClampNode>(node_));
}

Image Image::composited(const Image& background) const {
  // With one side null the other is the result; both null gives the null image.
  if (!node_) return background;
  if (!background) return *this;
  return Image(std::make_shared<engine::BinaryNode>(node_, background.node(), filters::sourceOverRow));
}

}  // namespace img
