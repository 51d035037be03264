#pragma once
// A node of an image's recipe. Nodes are immutable once made and shared between images.
// Nothing is computed until a render asks a node for a region.
#include <memory>
#include <vector>

#include "platform/image/Geometry.h"
#include "platform/image/engine/Buffer.h"

namespace img::engine {

class Evaluator;
class Node;
using NodePtr = std::shared_ptr<const Node>;

class Node {
 public:
  explicit Node(Rect extent) : extent_(extent) {}
  virtual ~Node() = default;

  const Rect& extent() const { return extent_; }
  virtual std::vector<NodePtr> inputs() const { return {}; }

  // The region of input `index` that producing `region` reads.
  virtual IRect regionOfInterest(std::size_t /*index*/, const IRect& region) const { return region; }

  // Writes every pixel of `out` (transparent black outside the extent).
  virtual void render(Buffer& out, Evaluator& evaluator) const = 0;

  // True for nodes that read far around each pixel (large blurs): a render computes
  // them once over everything it needs, instead of once per tile.
  virtual bool rasterizedOnce() const { return false; }

  // For nodes rasterised once: the pixels over `region`, in any buffer that covers it
  // (a node may answer with a view into a larger working buffer instead of copying).
  virtual Buffer rasterize(const IRect& region, Evaluator& evaluator) const {
    Buffer out(region);
    render(out, evaluator);
    return out;
  }

 private:
  Rect extent_;
};

}  // namespace img::engine
