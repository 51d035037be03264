/*
 * Wraps caller-supplied pixel functions as image nodes. apply() only builds the node; when a
 * region is evaluated, the stored lambda clips it to the extent, pulls the inputs and calls the
 * function once per row. Colour kernels see the same pixels of each input, while general kernels
 * sample freely within the region their `roi` asks for.
 */
#include "platform/image/Kernel.h"

#include <algorithm>

#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"

namespace img {

void Sampler::sample(double x, double y, float rgba[4]) const { engine::sampleBilinear(*buffer_, x, y, rgba); }

void Sampler::read(std::int64_t x, std::int64_t y, float rgba[4]) const {
  const IRect& r = buffer_->region();
  // Outside the buffer the result is transparent black. The limit is the region that was pulled,
  // so a `roi` that is too small reads as zeros even where the image has pixels.
  if (x < r.x || y < r.y || x >= r.maxX() || y >= r.maxY()) {
    std::fill(rgba, rgba + 4, 0.0f);
    return;
  }
  std::copy(buffer_->at(x, y), buffer_->at(x, y) + 4, rgba);
}

namespace {

std::vector<engine::NodePtr> nodesOf(const std::vector<Image>& images) {
  std::vector<engine::NodePtr> nodes;
  for (const Image& i : images) nodes.push_back(i.node());
  return nodes;
}

}  // namespace

Image ColorKernel::apply(const Rect& extent, const std::vector<Image>& inputs, ColorKernelFunction function) {
  for (const Image& i : inputs)
    if (!i) return {};
  const auto nodes = nodesOf(inputs);
  return Image::fromNode(std::make_shared<engine::FunctionNode>(
      extent, nodes, [](std::size_t, const IRect& region) { return region; },
      [nodes, function, extent](engine::Buffer& out, engine::Evaluator& ev) {
        const IRect inside = out.region().intersection(integralRect(extent));
        // The function writes only inside the extent, so the rest of the output has to be cleared
        // here.
        out.clearOutside(inside);
        if (inside.isEmpty()) return;
        std::vector<engine::Buffer> in;
        // Inputs are pulled for exactly `inside`, so their rows start at the same x as the output
        // pointer and one index serves them all.
        for (const auto& n : nodes) in.push_back(ev.pull(*n, inside));
        std::vector<const float*> rows(in.size());
        for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
          for (std::size_t i = 0; i < in.size(); ++i) rows[i] = in[i].row(y);
          function(rows, out.at(inside.x, y), std::size_t(inside.width), inside.x, y);
        }
      }));
}

Image GeneralKernel::apply(const Rect& extent, const std::vector<Image>& inputs, RegionOfInterest roi,
                           GeneralKernelFunction function, bool rasterizeOnce) {
  for (const Image& i : inputs)
    if (!i) return {};
  const auto nodes = nodesOf(inputs);
  // Used both as the node's declared region and for the pulls below, so the two agree. If `roi`
  // gives -2.5 to 12.5, the grid region is -3 to 13, and -4 to 14 after the outset.
  auto gridRoi = [roi](std::size_t index, const IRect& region) {
    return integralRect(roi(index, region.toRect())).outset(1, 1);  // bilinear reads one pixel further
  };
  return Image::fromNode(std::make_shared<engine::FunctionNode>(
      extent, nodes, gridRoi,
      [nodes, function, extent, gridRoi](engine::Buffer& out, engine::Evaluator& ev) {
        const IRect inside = out.region().intersection(integralRect(extent));
        out.clearOutside(inside);
        if (inside.isEmpty()) return;
        std::vector<engine::Buffer> in;
        in.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i) in.push_back(ev.pull(*nodes[i], gridRoi(i, inside)));
        std::vector<Sampler> samplers;
        // Made only once `in` is complete, so no later push_back can move a buffer that a sampler
        // refers to.
        for (std::size_t i = 0; i < nodes.size(); ++i) samplers.emplace_back(in[i], nodes[i]->extent());
        for (std::int64_t y = inside.y; y < inside.maxY(); ++y)
          function(samplers, out.at(inside.x, y), std::size_t(inside.width), inside.x, y);
      },
      rasterizeOnce));
}

}  // namespace img
