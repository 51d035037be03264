#pragma once
// A colour cube applied to an image: a point operation that keeps its table, so that a
// per-channel curve that follows it can be folded into the table. The pair then costs
// one look-up per pixel instead of a look-up and a curve.
#include <memory>

#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/ColorCube.h"

namespace img::filters {

class CubeLookupNode final : public engine::PointNode {
 public:
  CubeLookupNode(engine::NodePtr input, std::shared_ptr<const Cube> cube, bool extrapolate)
      : PointNode(std::move(input),
                  [cube, extrapolate](float* p, std::size_t count, std::int64_t, std::int64_t) {
                    cubeLookup(*cube, p, count, extrapolate);
                  }),
        cube_(std::move(cube)),
        extrapolate_(extrapolate) {}

  const std::shared_ptr<const Cube>& cube() const { return cube_; }
  bool extrapolates() const { return extrapolate_; }

 private:
  std::shared_ptr<const Cube> cube_;
  bool extrapolate_;
};

}  // namespace img::filters
