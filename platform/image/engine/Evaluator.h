#pragma once
// One render: plans which region of every node is needed, computes the nodes that are
// rasterised once, then answers pulls of regions (tiles) from any thread.
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <tbb/enumerable_thread_specific.h>
#include <vector>

#include "platform/image/ColorSpace.h"
#include "platform/image/engine/Node.h"

namespace img::engine {

struct RenderSettings {
  WorkingSpace workingSpace = WorkingSpace::DeviceRGB;
  WorkingFormat workingFormat = WorkingFormat::RGBAf;
};

class Evaluator {
 public:
  explicit Evaluator(RenderSettings settings) : settings_(settings) {}

  const RenderSettings& settings() const { return settings_; }

  // Plans a render of `region` of `root` and computes the nodes rasterised once.
  void prepare(const NodePtr& root, const IRect& region);

  // Fills `out` with the node's pixels over out.region().
  void pull(const Node& node, Buffer& out);
  Buffer pull(const Node& node, const IRect& region) {
    Buffer out(region);
    pull(node, out);
    return out;
  }
  // The node's pixels over `region`, for reading only: where the evaluator already holds
  // them (a node rasterised once, or a tile kept for the node's other readers) the buffer
  // shares those pixels instead of copying them, so it must not be written.
  Buffer read(const Node& node, const IRect& region);
  // As pull, with the region split into bands computed in parallel.
  void pullParallel(const Node& node, Buffer& out);

 private:
  void plan(const NodePtr& node, const IRect& region);
  void order(const NodePtr& node, std::vector<NodePtr>& sorted, std::unordered_map<const Node*, bool>& seen);
  void quantise(Buffer& out) const;

  // A node that several others read is computed once per tile: the last few results of
  // such nodes are kept per thread, keyed by node and region. The last of its readers
  // takes the kept pixels instead of a copy, and readers that only read share them.
  struct KeptResult {
    const Node* node;
    Buffer pixels;
    int readsLeft;
  };
  struct TileResults {
    std::vector<KeptResult> kept;
  };
  bool keepsTiles(const Node& node, const IRect& region) const;
  static std::vector<KeptResult>::iterator findKept(std::vector<KeptResult>& kept, const Node& node,
                                                    const IRect& region);
  bool keptFor(const Node& node, Buffer& out);
  void keep(const Node& node, Buffer pixels);

  RenderSettings settings_;
  std::unordered_map<const Node*, IRect> regions_;
  std::unordered_map<const Node*, Buffer> rasterised_;
  std::unordered_map<const Node*, int> shared_;  // node -> how many nodes read it
  tbb::enumerable_thread_specific<TileResults> tileResults_;
};

// Calls fn(band) for horizontal bands of `region`, in parallel; each band is a
// multiple of `rowsPerBand` rows.
void forEachBand(const IRect& region, std::int64_t rowsPerBand, const std::function<void(const IRect&)>& fn);
// Calls fn(tile) for tiles of `region`, in parallel.
void forEachTile(const IRect& region, const std::function<void(const IRect&)>& fn);

}  // namespace img::engine
