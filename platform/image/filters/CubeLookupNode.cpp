/*
 * Pulls the input's pixels into the caller's buffer, then runs the colour cube over them in place,
 * row by row.
 */
#include "platform/image/filters/CubeLookupNode.h"

#include "platform/image/engine/Evaluator.h"

namespace img::filters {

// The base is initialised before the members, so the extent is read before input is moved from.
CubeLookupNode::CubeLookupNode(engine::NodePtr input, std::shared_ptr<const Cube> cube, bool extrapolate)
    : Node(input->extent()), input_(std::move(input)), cube_(std::move(cube)), extrapolate_(extrapolate) {}

void CubeLookupNode::render(engine::Buffer& out, engine::Evaluator& evaluator) const {
  evaluator.pull(*input_, out);
  const IRect inside = out.region().intersection(integralRect(extent()));
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y)
    cubeLookup(*cube_, out.at(inside.x, y), static_cast<std::size_t>(inside.width), extrapolate_);
  out.clearOutside(inside);
}

}  // namespace img::filters
