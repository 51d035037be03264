#include "platform/image/engine/Evaluator.h"

#include "platform/image/engine/Nodes.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>

namespace img::engine {
namespace {

// Small enough that a tile and the few buffers a chain pulls for it stay in L2.
constexpr std::int64_t kTileWidth = 256;
constexpr std::int64_t kTileHeight = 64;

// Results of shared nodes kept per thread, and the largest region kept (a few tiles'
// worth; a whole-picture pull is not worth a second copy).
constexpr std::size_t kKeptResults = 4;
constexpr std::int64_t kLargestKeptPixels = 4 * kTileWidth * kTileHeight;

// The nearest 16-bit float (ties to even), back as a float: 11 significant bits, the
// largest finite value 65504, steps of 2^-24 below the smallest normal.
float toHalfAndBack(float v) {
  const float a = std::fabs(v);
  if (!std::isfinite(v)) return v;
  if (a >= 65520.0f) return std::copysign(std::numeric_limits<float>::infinity(), v);
  if (a < 6.103515625e-05f) return std::copysign(std::nearbyint(a * 16777216.0f) / 16777216.0f, v);
  int exponent = 0;
  const float mantissa = std::frexp(a, &exponent);
  return std::copysign(std::ldexp(std::nearbyint(mantissa * 2048.0f) / 2048.0f, exponent), v);
}

}  // namespace

void forEachBand(const IRect& region, std::int64_t rowsPerBand, const std::function<void(const IRect&)>& fn) {
  if (region.isEmpty()) return;
  const std::int64_t bands = (region.height + rowsPerBand - 1) / rowsPerBand;
  tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, bands), [&](const tbb::blocked_range<std::int64_t>& r) {
    for (std::int64_t b = r.begin(); b != r.end(); ++b) {
      const std::int64_t y0 = region.y + b * rowsPerBand;
      fn({region.x, y0, region.width, std::min(rowsPerBand, region.maxY() - y0)});
    }
  });
}

void forEachTile(const IRect& region, const std::function<void(const IRect&)>& fn) {
  if (region.isEmpty()) return;
  const std::int64_t across = (region.width + kTileWidth - 1) / kTileWidth;
  const std::int64_t down = (region.height + kTileHeight - 1) / kTileHeight;
  tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, across * down), [&](const tbb::blocked_range<std::int64_t>& r) {
    for (std::int64_t t = r.begin(); t != r.end(); ++t) {
      const std::int64_t x0 = region.x + (t % across) * kTileWidth;
      const std::int64_t y0 = region.y + (t / across) * kTileHeight;
      fn({x0, y0, std::min(kTileWidth, region.maxX() - x0), std::min(kTileHeight, region.maxY() - y0)});
    }
  });
}

void Evaluator::plan(const NodePtr& node, const IRect& requested) {
  const IRect region = requested.intersection(integralRect(node->extent()));
  if (region.isEmpty()) return;
  IRect& known = regions_[node.get()];
  if (known.contains(region)) return;
  known = known.unionWith(region);
  const auto inputs = node->inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i)
    if (inputs[i]) plan(inputs[i], node->regionOfInterest(i, region));
}

void Evaluator::order(const NodePtr& node, std::vector<NodePtr>& sorted, std::unordered_map<const Node*, bool>& seen) {
  if (!node || seen[node.get()]) return;
  seen[node.get()] = true;
  for (const NodePtr& input : node->inputs()) order(input, sorted, seen);
  sorted.push_back(node);
}

void Evaluator::prepare(const NodePtr& root, const IRect& region) {
  plan(root, region);
  std::vector<NodePtr> sorted;
  std::unordered_map<const Node*, bool> seen;
  order(root, sorted, seen);
  // Nodes read by more than one other node, except sources and constants (reading those
  // again costs no more than copying a kept result).
  std::unordered_map<const Node*, int> readers;
  for (const NodePtr& node : sorted) {
    std::unordered_set<const Node*> inputs;
    for (const NodePtr& input : node->inputs())
      if (input) inputs.insert(input.get());
    for (const Node* input : inputs) ++readers[input];
  }
  for (const NodePtr& node : sorted)
    if (readers[node.get()] > 1 && !dynamic_cast<const SourceNode*>(node.get()) &&
        !dynamic_cast<const ConstantNode*>(node.get()))
      shared_.emplace(node.get(), readers[node.get()]);

  // Inputs come first, so a rasterised node finds its rasterised inputs ready.
  for (const NodePtr& node : sorted) {
    if (!node->rasterizedOnce()) continue;
    const auto it = regions_.find(node.get());
    if (it == regions_.end() || it->second.isEmpty()) continue;
    Buffer whole = node->rasterize(it->second, *this);
    quantise(whole);
    rasterised_.emplace(node.get(), std::move(whole));
  }
}

void Evaluator::pull(const Node& node, Buffer& out) {
  if (out.region().isEmpty()) return;
  if (const auto it = rasterised_.find(&node); it != rasterised_.end()) {
    out.copyFrom(it->second);
    return;
  }
  if (out.region().intersection(integralRect(node.extent())).isEmpty()) {
    out.fill(0);
    return;
  }
  const bool shared = keepsTiles(node, out.region());
  if (shared && keptFor(node, out)) return;
  node.render(out, *this);
  quantise(out);
  if (shared) {  // a copy is kept: the caller goes on to change `out`
    Buffer copy(out.region());
    copy.copyFrom(out);
    keep(node, std::move(copy));
  }
}

bool Evaluator::keepsTiles(const Node& node, const IRect& region) const {
  return shared_.count(&node) > 0 && region.width * region.height <= kLargestKeptPixels;
}

std::vector<Evaluator::KeptResult>::iterator Evaluator::findKept(std::vector<KeptResult>& kept, const Node& node,
                                                                 const IRect& region) {
  return std::find_if(kept.begin(), kept.end(),
                      [&](const KeptResult& k) { return k.node == &node && k.pixels.region() == region; });
}

bool Evaluator::keptFor(const Node& node, Buffer& out) {
  std::vector<KeptResult>& kept = tileResults_.local().kept;
  const auto k = findKept(kept, node, out.region());
  if (k == kept.end()) return false;
  if (--k->readsLeft <= 0 && out.takePixels(k->pixels)) {
    kept.erase(k);
    return true;
  }
  out.copyFrom(k->pixels);
  return true;
}

void Evaluator::keep(const Node& node, Buffer pixels) {
  std::vector<KeptResult>& kept = tileResults_.local().kept;
  if (kept.size() == kKeptResults) kept.erase(kept.begin());
  kept.push_back({&node, std::move(pixels), shared_.at(&node) - 1});
}

Buffer Evaluator::read(const Node& node, const IRect& region) {
  // A node rasterised once is never rendered again: beyond its pixels, pull gives the copy
  // with transparent black around it.
  if (const auto it = rasterised_.find(&node); it != rasterised_.end())
    return it->second.region().contains(region) ? it->second.view(region) : pull(node, region);
  if (region.intersection(integralRect(node.extent())).isEmpty() || !keepsTiles(node, region))
    return pull(node, region);
  std::vector<KeptResult>& kept = tileResults_.local().kept;
  if (const auto k = findKept(kept, node, region); k != kept.end()) {
    Buffer pixels = k->pixels;
    if (--k->readsLeft <= 0) kept.erase(k);
    return pixels;
  }
  Buffer out(region);
  node.render(out, *this);
  quantise(out);
  keep(node, out);  // shared, not copied: this reader does not change the pixels
  return out;
}

void Evaluator::pullParallel(const Node& node, Buffer& out) {
  forEachBand(out.region(), kTileHeight, [&](const IRect& band) {
    Buffer part = out.view(band);
    pull(node, part);
  });
}

void Evaluator::quantise(Buffer& out) const {
  if (settings_.workingFormat == WorkingFormat::RGBAf) return;
  const bool eightBit = settings_.workingFormat == WorkingFormat::RGBA8;
  for (std::int64_t y = out.region().y; y < out.region().maxY(); ++y) {
    float* p = out.row(y);
    for (std::int64_t i = 0; i < out.width() * 4; ++i)
      p[i] = eightBit ? std::round(std::clamp(p[i], 0.0f, 1.0f) * 255.0f) / 255.0f : toHalfAndBack(p[i]);
  }
}

}  // namespace img::engine
