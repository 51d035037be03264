#pragma once
// The kinds of node the engine is built from: sources, geometry (crop, transform,
// clamp), per-pixel operations on one or two inputs, and nodes defined by functions
// (spatial filters and custom kernels).
#include <cstdint>
#include <functional>

#include "platform/image/Bitmap.h"
#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Node.h"

namespace img::engine {

// Pixels of a bitmap, with the extent (0, 0, width, height).
class SourceNode final : public Node {
 public:
  explicit SourceNode(Bitmap bitmap);
  void render(Buffer& out, Evaluator& evaluator) const override;
  const Bitmap& bitmap() const { return bitmap_; }

 private:
  Bitmap bitmap_;
};

// One colour everywhere (an infinite extent unless given one).
class ConstantNode final : public Node {
 public:
  ConstantNode(const float rgbaPremultiplied[4], Rect extent);
  void render(Buffer& out, Evaluator& evaluator) const override;

 private:
  float rgba_[4];
};

class CropNode final : public Node {
 public:
  CropNode(NodePtr input, const Rect& rect);
  std::vector<NodePtr> inputs() const override { return {input_}; }
  void render(Buffer& out, Evaluator& evaluator) const override;

 private:
  NodePtr input_;
};

// Samples the input through the inverse transform, bilinearly, transparent outside.
// Integer translations are exact copies.
class TransformNode final : public Node {
 public:
  TransformNode(NodePtr input, const AffineTransform& transform);
  std::vector<NodePtr> inputs() const override { return {input_}; }
  IRect regionOfInterest(std::size_t index, const IRect& region) const override;
  void render(Buffer& out, Evaluator& evaluator) const override;

 private:
  // A picture shrunk to well under half its size reads only a few of its pixels: they are
  // sampled straight from the bitmap instead of the whole picture being converted first.
  bool samplesSparsely() const;
  void renderFromBitmap(Buffer& out, const Bitmap& bitmap, WorkingSpace working) const;

  NodePtr input_;
  AffineTransform transform_, inverse_;
  bool integerTranslation_;
};

// Repeats the edge pixels of the input outwards without end.
class ClampNode final : public Node {
 public:
  explicit ClampNode(NodePtr input);
  std::vector<NodePtr> inputs() const override { return {input_}; }
  IRect regionOfInterest(std::size_t index, const IRect& region) const override;
  void render(Buffer& out, Evaluator& evaluator) const override;

 private:
  IRect clampedRegion(const IRect& region) const;
  NodePtr input_;
  IRect source_;
};

// Changes each pixel in place: op(rgba, count, x, y) for a run of `count` pixels
// starting at grid position (x, y).
using PointOp = std::function<void(float* rgba, std::size_t count, std::int64_t x, std::int64_t y)>;

// Open to subclasses that name what their operation is, so that a later operation can
// recognise it and combine with it.
class PointNode : public Node {
 public:
  PointNode(NodePtr input, PointOp op);
  PointNode(NodePtr input, PointOp op, Rect extent);
  std::vector<NodePtr> inputs() const override { return {input_}; }
  void render(Buffer& out, Evaluator& evaluator) const override;
  const NodePtr& input() const { return input_; }

 private:
  NodePtr input_;
  PointOp op_;
};

// Combines a foreground into a background in place: op(background, foreground, count).
using BinaryOp = std::function<void(float* background, const float* foreground, std::size_t count)>;

class BinaryNode final : public Node {
 public:
  // The extent is the union of the two.
  BinaryNode(NodePtr foreground, NodePtr background, BinaryOp op);
  std::vector<NodePtr> inputs() const override { return {foreground_, background_}; }
  void render(Buffer& out, Evaluator& evaluator) const override;

 private:
  NodePtr foreground_, background_;
  BinaryOp op_;
};

// A node whose work is a function: spatial filters and custom kernels.
class FunctionNode final : public Node {
 public:
  using Roi = std::function<IRect(std::size_t index, const IRect& region)>;
  using Render = std::function<void(Buffer& out, Evaluator& evaluator)>;
  using Rasterize = std::function<Buffer(const IRect& region, Evaluator& evaluator)>;

  FunctionNode(Rect extent, std::vector<NodePtr> inputs, Roi roi, Render render, bool rasterizedOnce = false);
  // A node rasterised once whose whole result comes from `rasterize`.
  FunctionNode(Rect extent, std::vector<NodePtr> inputs, Roi roi, Rasterize rasterize);
  Buffer rasterize(const IRect& region, Evaluator& evaluator) const override {
    return rasterize_ ? rasterize_(region, evaluator) : Node::rasterize(region, evaluator);
  }
  std::vector<NodePtr> inputs() const override { return inputs_; }
  IRect regionOfInterest(std::size_t index, const IRect& region) const override { return roi_(index, region); }
  void render(Buffer& out, Evaluator& evaluator) const override { render_(out, evaluator); }
  bool rasterizedOnce() const override { return rasterizedOnce_; }

 private:
  std::vector<NodePtr> inputs_;
  Roi roi_;
  Render render_;
  Rasterize rasterize_;
  bool rasterizedOnce_;
};

// The four texels (x0, y0) to (x0 + 1, y0 + 1) around a sample point, pixel centres at
// half-integers, and their weights along each axis.
struct BilinearTaps {
  std::int64_t x0, y0;
  float wx[2], wy[2];
};
BilinearTaps bilinearTaps(double x, double y);

// Bilinear sample of `buffer` at continuous coordinates (pixel centres at +0.5), with
// transparent black beyond the buffer.
void sampleBilinear(const Buffer& buffer, double x, double y, float out[4]);

}  // namespace img::engine
