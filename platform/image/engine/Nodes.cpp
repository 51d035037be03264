/*
 * Produces pixels for the nodes of a recipe, working backwards from the region a buffer asks for.
 * Constructors settle only the extent and such things as an inverse transform; render then works
 * out which part of its input it needs, gets it through the Evaluator and writes the result into
 * `out`. Where output and input share a grid, the input is pulled straight into `out` and changed
 * in place. Since render must write every pixel, a node clears what lies outside its extent or
 * relies on inputs having written transparent black there.
 */
#include "platform/image/engine/Nodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/image/engine/PixelConversion.h"

namespace img::engine {

SourceNode::SourceNode(Bitmap bitmap)
    : Node({0, 0, double(bitmap.width()), double(bitmap.height())}), bitmap_(std::move(bitmap)) {}

void SourceNode::render(Buffer& out, Evaluator& evaluator) const {
  const IRect inside = out.region().intersection({0, 0, bitmap_.width(), bitmap_.height()});
  out.clearOutside(inside);
  const std::size_t pixelBytes = bytesPerPixel(bitmap_.format());
  // In a bitmap 10 rows high, grid row 0 comes from bitmap row 9 and grid row 9 from bitmap row 0.
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
    // Bitmap rows run top-down, grid rows bottom-up.
    const std::uint8_t* src = bitmap_.row(static_cast<int>(bitmap_.height() - 1 - y)) + inside.x * pixelBytes;
    decodeRow(src, bitmap_.format(), bitmap_.colorSpace(), evaluator.settings().workingSpace, out.at(inside.x, y),
              static_cast<std::size_t>(inside.width));
  }
}

ConstantNode::ConstantNode(const float rgba[4], Rect extent) : Node(extent) { std::copy(rgba, rgba + 4, rgba_); }

void ConstantNode::render(Buffer& out, Evaluator&) const {
  const IRect inside = out.region().intersection(integralRect(extent()));
  out.clearOutside(inside);
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
    float* p = out.at(inside.x, y);
    for (std::int64_t i = 0; i < inside.width; ++i) std::memcpy(p + 4 * i, rgba_, 16);
  }
}

// The base is initialised before input_, so the extent is read from `input` before the pointer is
// moved from. The other constructors here that take their extent from an input depend on the same
// order.
CropNode::CropNode(NodePtr input, const Rect& rect) : Node(rect.intersection(input->extent())), input_(std::move(input)) {}

void CropNode::render(Buffer& out, Evaluator& evaluator) const {
  evaluator.pull(*input_, out);
  // Clearing has to follow the pull, which fills the whole buffer, including input pixels outside
  // the crop.
  out.clearOutside(integralRect(extent()));
}

namespace {

// The comparisons are exact on purpose: a shift of 3.5, or a scale a hair away from 1, has to be
// resampled and cannot be a row copy.
bool isIntegerTranslation(const AffineTransform& t) {
  return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && std::trunc(t.tx) == t.tx && std::trunc(t.ty) == t.ty;
}

}  // namespace

TransformNode::TransformNode(NodePtr input, const AffineTransform& transform)
    : Node(transform.apply(input->extent())),
      input_(std::move(input)),
      transform_(transform),
      inverse_(transform.inverted()),
      integerTranslation_(isIntegerTranslation(transform)) {}

// Maps an output region back to the input. A shift by tx = 10 makes output x = 12 read input x =
// 2. Otherwise the inverse bounds grow by one pixel on each side, because bilinear taps reach past
// them: at scale 2, output pixel 0 has its centre at 0.25 in the input and also reads texel -1.
IRect TransformNode::regionOfInterest(std::size_t, const IRect& region) const {
  if (integerTranslation_)
    return {region.x - static_cast<std::int64_t>(transform_.tx), region.y - static_cast<std::int64_t>(transform_.ty),
            region.width, region.height};
  return integralRect(inverse_.apply(region.toRect())).outset(1, 1);
}

// Takes one of three paths: whole rows copied for integer shifts, direct sampling of a bitmap for
// strong reductions, or bilinear sampling of a pulled buffer. The first does not clip to the
// extent, since the input supplies transparent black beyond its own.
void TransformNode::render(Buffer& out, Evaluator& evaluator) const {
  const IRect& region = out.region();
  if (integerTranslation_) {
    Buffer source = evaluator.pull(*input_, regionOfInterest(0, region));
    for (std::int64_t y = region.y; y < region.maxY(); ++y)
      std::memcpy(out.row(y), source.row(y - static_cast<std::int64_t>(transform_.ty)),
                  static_cast<std::size_t>(region.width) * 16);
    return;
  }
  // (Only in float: other working formats round the converted picture first.)
  const auto* bitmapSource = dynamic_cast<const SourceNode*>(input_.get());
  // The shortcut applies only when the direct input is a SourceNode; with a crop in between, for
  // instance, the general path runs.
  if (bitmapSource && samplesSparsely() && evaluator.settings().workingFormat == WorkingFormat::RGBAf) {
    renderFromBitmap(out, bitmapSource->bitmap(), evaluator.settings().workingSpace);
    return;
  }
  // Clipping keeps a large output region from pulling pixels far outside the input. Anything
  // beyond the buffer counts as transparent in sampleBilinear, so the clipped part need not be
  // read. An empty result means no pull at all, and the loop below writes zeros.
  const IRect roi = regionOfInterest(0, region).intersection(integralRect(input_->extent()).outset(1, 1));
  Buffer source = roi.isEmpty() ? Buffer() : evaluator.pull(*input_, roi);
  const IRect inside = region.intersection(integralRect(extent()));
  out.clearOutside(inside);
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
    float* p = out.at(inside.x, y);
    for (std::int64_t x = inside.x; x < inside.maxX(); ++x, p += 4) {
      // Pixel centres are mapped, not corners. At scale 2, output x = 3 gives 3.5 / 2 = 1.75,
      // which blends texel 1 at weight 0.75 with texel 2 at 0.25.
      const Point q = inverse_.apply(Point{x + 0.5, y + 0.5});
      if (roi.isEmpty())
        std::fill(p, p + 4, 0.0f);
      else
        sampleBilinear(source, q.x, q.y, p);
    }
  }
}

// Both axes must shrink below half, mirrored scales included, and any rotation or skew rules the
// shortcut out. At exactly 0.5 the general path is used.
bool TransformNode::samplesSparsely() const {
  return transform_.b == 0 && transform_.c == 0 && std::fabs(transform_.a) < 0.5 && std::fabs(transform_.d) < 0.5;
}

// The same bilinear sampling as sampleBilinear over the converted picture: texels outside
// the bitmap count as transparent, the weights and sums in the same order.
void TransformNode::renderFromBitmap(Buffer& out, const Bitmap& bitmap, WorkingSpace working) const {
  const IRect& region = out.region();
  const IRect inside = region.intersection(integralRect(extent()));
  out.clearOutside(inside);
  const std::int64_t width = bitmap.width(), height = bitmap.height();
  const std::size_t pixelBytes = bytesPerPixel(bitmap.format());
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y) {
    float* p = out.at(inside.x, y);
    for (std::int64_t x = inside.x; x < inside.maxX(); ++x, p += 4) {
      const Point q = inverse_.apply(Point{x + 0.5, y + 0.5});
      const BilinearTaps taps = bilinearTaps(q.x, q.y);
      const std::int64_t x0 = taps.x0;
      float acc[4] = {0, 0, 0, 0};
      for (int j = 0; j < 2; ++j) {
        const std::int64_t ys = taps.y0 + j;
        if (ys < 0 || ys >= height) continue;
        // Bitmap rows run top-down, grid rows bottom-up.
        const std::uint8_t* row = bitmap.row(static_cast<int>(height - 1 - ys));
        float texels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // Only the taps inside the bitmap are decoded, each into its own slot of `texels`. With x0
        // = -1, first and last are both 0, so one pixel lands in the second slot and the first
        // stays transparent. With x0 = width, first exceeds last and nothing is decoded.
        const std::int64_t first = std::max<std::int64_t>(x0, 0), last = std::min<std::int64_t>(x0 + 1, width - 1);
        if (first <= last)
          decodeRow(row + first * pixelBytes, bitmap.format(), bitmap.colorSpace(), working, texels + 4 * (first - x0),
                    static_cast<std::size_t>(last - first + 1));
        for (int i = 0; i < 2; ++i) {
          const float w = taps.wx[i] * taps.wy[j];
          const std::int64_t xs = x0 + i;
          if (w == 0 || xs < 0 || xs >= width) continue;
          for (int c = 0; c < 4; ++c) acc[c] += w * texels[4 * i + c];
        }
      }
      std::copy(acc, acc + 4, p);
    }
  }
}

// Moving by half a pixel puts texel centres on whole numbers. For x = 2.25, fx is 1.75, so x0 = 1
// with weights 0.25 and 0.75; x = 2.5 gives texel 2 alone. Floor, unlike truncation, stays right
// below zero: x = 0.2 gives x0 = -1 and weights 0.3 and 0.7.
BilinearTaps bilinearTaps(double x, double y) {
  const double fx = x - 0.5, fy = y - 0.5;
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  const float wx = static_cast<float>(fx - x0), wy = static_cast<float>(fy - y0);
  return {static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0), {1 - wx, wx}, {1 - wy, wy}};
}

void sampleBilinear(const Buffer& buffer, double x, double y, float out[4]) {
  const BilinearTaps taps = bilinearTaps(x, y);
  const IRect& r = buffer.region();
  float acc[4] = {0, 0, 0, 0};
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const float w = taps.wx[i] * taps.wy[j];
      const std::int64_t xs = taps.x0 + i, ys = taps.y0 + j;
      // Skipped taps are not made up for by raising the other weights, so edges fade into
      // transparency. Skipping zero weights also keeps an infinite or NaN neighbour from spoiling
      // a sample, as 0 times infinity is NaN.
      if (w == 0 || xs < r.x || xs >= r.maxX() || ys < r.y || ys >= r.maxY()) continue;
      const float* s = buffer.at(xs, ys);
      for (int c = 0; c < 4; ++c) acc[c] += w * s[c];
    }
  std::copy(acc, acc + 4, out);
}

// An empty input has no edge to repeat, so the result is empty too. source_ reads input_, not the
// moved-from parameter, which requires input_ to stay declared before it.
ClampNode::ClampNode(NodePtr input)
    : Node(input->extent().isEmpty() ? Rect::null() : Rect::infinite()),
      input_(std::move(input)),
      source_(integralRect(input_->extent())) {}

// Clamps the first and last pixel of the region, both inclusive, into source_, which must not be
// empty because std::clamp needs lo <= hi. For a source spanning 0 to 9, a region from -5 to 2
// becomes 0 to 2; one from -20 to -11 becomes the single column 0.
IRect ClampNode::clampedRegion(const IRect& region) const {
  const auto clampTo = [](std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); };
  const std::int64_t x0 = clampTo(region.x, source_.x, source_.maxX() - 1);
  const std::int64_t x1 = clampTo(region.maxX() - 1, source_.x, source_.maxX() - 1);
  const std::int64_t y0 = clampTo(region.y, source_.y, source_.maxY() - 1);
  const std::int64_t y1 = clampTo(region.maxY() - 1, source_.y, source_.maxY() - 1);
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

IRect ClampNode::regionOfInterest(std::size_t, const IRect& region) const { return clampedRegion(region); }

void ClampNode::render(Buffer& out, Evaluator& evaluator) const {
  const IRect& region = out.region();
  const IRect roi = clampedRegion(region);
  if (roi.contains(region)) {  // nothing to repeat
    evaluator.pull(*input_, out);
    return;
  }
  const IRect inner = region.intersection(roi);
  // Lying beside the source on one axis is enough to get here; roi is then one pixel thick along
  // that axis.
  if (inner.isEmpty()) {
    // The region lies wholly beside the source: every pixel repeats an edge pixel.
    const Buffer source = evaluator.read(*input_, roi);
    for (std::int64_t y = region.y; y < region.maxY(); ++y) {
      const std::int64_t sy = std::clamp(y, roi.y, roi.maxY() - 1);
      float* p = out.row(y);
      for (std::int64_t x = region.x; x < region.maxX(); ++x, p += 4)
        std::memcpy(p, source.at(std::clamp(x, roi.x, roi.maxX() - 1), sy), 16);
    }
    return;
  }
  // The source's part straight into place, then its edge pixels repeated outwards: to the
  // left and right along its rows, then its first and last rows up and down.
  Buffer inside = out.view(inner);
  evaluator.pull(*input_, inside);
  for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
    const float* left = out.at(inner.x, y);
    const float* right = out.at(inner.maxX() - 1, y);
    for (std::int64_t x = region.x; x < inner.x; ++x) std::memcpy(out.at(x, y), left, 16);
    for (std::int64_t x = inner.maxX(); x < region.maxX(); ++x) std::memcpy(out.at(x, y), right, 16);
  }
  // Whole rows are copied only after the sides have been filled, so the corners receive the
  // source's corner pixels.
  const std::size_t rowBytes = static_cast<std::size_t>(region.width) * 16;
  for (std::int64_t y = region.y; y < inner.y; ++y) std::memcpy(out.row(y), out.row(inner.y), rowBytes);
  for (std::int64_t y = inner.maxY(); y < region.maxY(); ++y) std::memcpy(out.row(y), out.row(inner.maxY() - 1), rowBytes);
}

// `input` is copied, not moved, because the same argument list also reads its extent and the order
// of evaluation is not fixed.
PointNode::PointNode(NodePtr input, PointOp op) : PointNode(input, std::move(op), input->extent()) {}

PointNode::PointNode(NodePtr input, PointOp op, Rect extent) : Node(extent), input_(std::move(input)), op_(std::move(op)) {}

// The extent may differ from the input's. Where it is larger, op receives transparent black and
// may colour it; where it is smaller, the final clear removes the input pixels left over.
void PointNode::render(Buffer& out, Evaluator& evaluator) const {
  evaluator.pull(*input_, out);
  const IRect inside = out.region().intersection(integralRect(extent()));
  for (std::int64_t y = inside.y; y < inside.maxY(); ++y)
    op_(out.at(inside.x, y), static_cast<std::size_t>(inside.width), inside.x, y);
  out.clearOutside(inside);
}

BinaryNode::BinaryNode(NodePtr foreground, NodePtr background, BinaryOp op)
    : Node(foreground->extent().unionWith(background->extent())),
      foreground_(std::move(foreground)),
      background_(std::move(background)),
      op_(std::move(op)) {}

// The background is pulled into `out` and serves as op's destination. Op runs over full rows, with
// transparent black where an input has no pixels, and nothing is cleared afterwards, so two
// transparent pixels must combine to a transparent one.
void BinaryNode::render(Buffer& out, Evaluator& evaluator) const {
  evaluator.pull(*background_, out);
  const Buffer foreground = evaluator.read(*foreground_, out.region());
  for (std::int64_t y = out.region().y; y < out.region().maxY(); ++y)
    op_(out.row(y), foreground.row(y), static_cast<std::size_t>(out.width()));
}

// rasterize_ stays empty here, which makes rasterize fall back to the base version and so to
// render_.
FunctionNode::FunctionNode(Rect extent, std::vector<NodePtr> inputs, Roi roi, Render render, bool rasterizedOnce)
    : Node(extent),
      inputs_(std::move(inputs)),
      roi_(std::move(roi)),
      render_(std::move(render)),
      rasterizedOnce_(rasterizedOnce) {}

// render_ captures `this`, so the node must stay at one address; a copy's render_ would still call
// the first node. The result is copied into `out` because `rasterize` hands back a buffer of its
// own.
FunctionNode::FunctionNode(Rect extent, std::vector<NodePtr> inputs, Roi roi, Rasterize rasterize)
    : Node(extent),
      inputs_(std::move(inputs)),
      roi_(std::move(roi)),
      render_([this](Buffer& out, Evaluator& evaluator) { out.copyFrom(rasterize_(out.region(), evaluator)); }),
      rasterize_(std::move(rasterize)),
      rasterizedOnce_(true) {}

}  // namespace img::engine

