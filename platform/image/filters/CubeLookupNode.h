#pragma once
// A colour cube applied to an image. Its own node rather than a plain point operation,
// so that a per-channel curve that follows it can be folded into its table: the pair
// then costs one look-up per pixel instead of a look-up and a curve.
#include <memory>

#include "platform/image/engine/Node.h"
#include "platform/image/filters/ColorCube.h"

namespace img::filters {

class CubeLookupNode final : public engine::Node {
 public:
  CubeLookupNode(engine::NodePtr input, std::shared_ptr<const Cube> cube, bool extrapolate);
  std::vector<engine::NodePtr> inputs() const override { return {input_}; }
  void render(engine::Buffer& out, engine::Evaluator& evaluator) const override;

  const engine::NodePtr& input() const { return input_; }
  const std::shared_ptr<const Cube>& cube() const { return cube_; }
  bool extrapolates() const { return extrapolate_; }

 private:
  engine::NodePtr input_;
  std::shared_ptr<const Cube> cube_;
  bool extrapolate_;
};

}  // namespace img::filters
