#pragma once
// Helpers for filters that change each pixel on its own.
#include "platform/image/Image.h"
#include "platform/image/engine/Nodes.h"

namespace img::filters {

inline Image applyPointOp(const Image& input, engine::PointOp op) {
  return Image::fromNode(std::make_shared<engine::PointNode>(input.node(), std::move(op)));
}

}  // namespace img::filters
