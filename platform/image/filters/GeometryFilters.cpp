// The geometric filters: CICrop, CIAffineTransform, CIAffineClamp and
// CILanczosScaleTransform.
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>

#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/SimpleFilter.h"
#include "platform/image/filters/WeightedRows.h"

namespace img::filters {

std::shared_ptr<Filter> makeCrop() {
  return std::make_shared<SimpleFilter>(
      "CICrop", std::vector<InputSpec>{imageInput(), {"inputRectangle", InputType::Rectangle, Rect::infinite(), ""}},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const Rect rect = f.rectangle("inputRectangle");
        return rect.isInfinite() ? in : in.cropped(rect);
      });
}

std::shared_ptr<Filter> makeAffineTransform() {
  return std::make_shared<SimpleFilter>(
      "CIAffineTransform",
      std::vector<InputSpec>{imageInput(), {"inputTransform", InputType::Transform, AffineTransform{}, ""}},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        return in.transformed(f.transform("inputTransform"));
      });
}

// Transforms, then repeats the transformed image's edge pixels outwards without end.
std::shared_ptr<Filter> makeAffineClamp() {
  return std::make_shared<SimpleFilter>(
      "CIAffineClamp",
      std::vector<InputSpec>{imageInput(), {"inputTransform", InputType::Transform, AffineTransform{}, ""}},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const Image moved = in.transformed(f.transform("inputTransform"));
        // Clamp to the whole pixels inside a fractional extent, so no half-covered
        // edge pixel is repeated.
        const Rect e = moved.extent();
        const Rect inner = e.isInfinite() ? e
                                          : Rect{std::ceil(e.x - 1e-7), std::ceil(e.y - 1e-7),
                                                 std::floor(e.maxX() + 1e-7) - std::ceil(e.x - 1e-7),
                                                 std::floor(e.maxY() + 1e-7) - std::ceil(e.y - 1e-7)};
        return (inner.isEmpty() || inner == e ? moved : moved.cropped(inner)).clampedToExtent();
      });
}

// Lanczos-3: L(x) = 3·sin(πx)·sin(πx/3)/(π²x²) for |x| < 3.
double lanczos3(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

namespace {

using engine::Buffer;

// The taps of one output position along one axis: the first input index and weights.
struct Taps {
  std::int64_t first = 0;
  std::vector<float> weights;
};

// Output pixel i (grid coordinates) reads input around (i - out0 + 0.5)/scale - 0.5 + in0;
// shrinking stretches the kernel by 1/scale, and every row of weights sums to 1.
Taps tapsFor(std::int64_t i, std::int64_t out0, double in0, double scale) {
  const double centre = (double(i - out0) + 0.5) / scale - 0.5 + in0;
  const double stretch = scale < 1 ? 1 / scale : 1;
  const double support = 3 * stretch;
  Taps t;
  t.first = std::int64_t(std::ceil(centre - support));
  const std::int64_t last = std::int64_t(std::floor(centre + support));
  double sum = 0;
  std::vector<double> w;
  for (std::int64_t k = t.first; k <= last; ++k) {
    w.push_back(lanczos3((double(k) - centre) / stretch));
    sum += w.back();
  }
  for (double v : w) t.weights.push_back(float(sum != 0 ? v / sum : 0));
  return t;
}

// The taps of every output position of one axis of the output extent, worked out once
// per image rather than per tile; positions outside it are worked out when asked for.
class AxisTaps {
 public:
  AxisTaps(std::int64_t from, std::int64_t count, std::int64_t out0, double in0, double scale)
      : from_(from), out0_(out0), in0_(in0), scale_(scale) {
    taps_.reserve(std::size_t(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) taps_.push_back(tapsFor(from + i, out0, in0, scale));
    // In an enlargement by a whole factor f, output i + f has the taps of output i one
    // input pixel further on, except near the edges.
    if (scale >= 2 && scale == std::floor(scale)) {
      factor_ = std::size_t(scale);
      repeats_.assign(taps_.size(), false);
      for (std::size_t i = factor_; i < taps_.size(); ++i) {
        const Taps &t = taps_[i], &before = taps_[i - factor_];
        repeats_[i] = t.first == before.first + 1 && t.weights == before.weights;
      }
    }
  }
  // The whole factor f of an enlargement, 0 for any other scale.
  std::size_t wholeFactor() const { return factor_; }
  // Whether output i has the taps of output i - f one input pixel further on; false where
  // that is not known.
  bool repeats(std::int64_t i) const {
    return i >= from_ && i - from_ < std::int64_t(repeats_.size()) && repeats_[std::size_t(i - from_)];
  }
  Taps at(std::int64_t i) const {
    if (i >= from_ && i - from_ < std::int64_t(taps_.size())) return taps_[std::size_t(i - from_)];
    return tapsFor(i, out0_, in0_, scale_);
  }
  const Taps* find(std::int64_t i) const {
    return i >= from_ && i - from_ < std::int64_t(taps_.size()) ? &taps_[std::size_t(i - from_)] : nullptr;
  }

 private:
  std::int64_t from_, out0_;
  double in0_, scale_;
  std::vector<Taps> taps_;
  std::size_t factor_ = 0;
  std::vector<bool> repeats_;
};

// The taps of an axis, shared with the last few scalings of the same geometry: a video
// scales a texture of the same size by the same factor for every frame, and working the
// taps out (two sines a tap) would otherwise be done anew each time, before any tile.
std::shared_ptr<const AxisTaps> axisTaps(std::int64_t from, std::int64_t count, std::int64_t out0, double in0,
                                         double scale) {
  struct Kept {
    std::int64_t from, count, out0;
    double in0, scale;
    std::shared_ptr<const AxisTaps> taps;
  };
  static std::mutex mutex;
  static std::deque<Kept> kept;
  constexpr std::size_t kKept = 4;  // both axes of two geometries
  {
    std::lock_guard lock(mutex);
    for (const Kept& k : kept)
      if (k.from == from && k.count == count && k.out0 == out0 && k.in0 == in0 && k.scale == scale) return k.taps;
  }
  auto taps = std::make_shared<const AxisTaps>(from, count, out0, in0, scale);
  std::lock_guard lock(mutex);
  kept.push_front({from, count, out0, in0, scale, taps});
  if (kept.size() > kKept) kept.pop_back();
  return taps;
}

// Outputs [start, start + count · stride) `stride` apart that share one run of taps, each
// starting an input pixel after the one before (count 1: an output alone).
struct StridedRun {
  std::size_t start, count;
};

// The outputs [x0, x0 + n) of an enlargement by a whole factor f, in runs f apart that
// repeat their taps, to be resampled a vector at a time.
std::vector<StridedRun> stridedRuns(const AxisTaps& axis, std::int64_t x0, std::size_t n) {
  const std::size_t f = axis.wholeFactor();
  std::vector<StridedRun> out;
  for (std::size_t phase = 0; phase < f && phase < n; ++phase)
    for (std::size_t i = phase; i < n;) {
      std::size_t count = 1;
      while (i + count * f < n && axis.repeats(x0 + std::int64_t(i + count * f))) ++count;
      out.push_back({i, count});
      i += count * f;
    }
  return out;
}

}  // namespace

std::shared_ptr<Filter> makeLanczosScaleTransform() {
  return std::make_shared<SimpleFilter>(
      "CILanczosScaleTransform",
      std::vector<InputSpec>{imageInput(), numberInput("inputScale", 1), numberInput("inputAspectRatio", 1)},
      [](const SimpleFilter& f) -> Image {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const double sy = f.number("inputScale"), sx = sy * f.number("inputAspectRatio");
        if (!(sx > 0) || !(sy > 0)) return f.failure("the scale must be positive");
        if (sx == 1 && sy == 1) return in;
        const Rect e = in.extent();
        if (e.isInfinite()) return in.transformed(AffineTransform::scale(sx, sy));
        // Origin rounded, size rounded half up, at least one pixel.
        const Rect extent{std::round(e.x * sx), std::round(e.y * sy), std::max(1.0, std::floor(e.width * sx + 0.5)),
                          std::max(1.0, std::floor(e.height * sy + 0.5))};
        const engine::NodePtr input = in.node();
        const auto across = axisTaps(std::int64_t(extent.x), std::int64_t(extent.width), std::int64_t(extent.x), e.x, sx);
        const auto down = axisTaps(std::int64_t(extent.y), std::int64_t(extent.height), std::int64_t(extent.y), e.y, sy);
        const auto roi = [=](std::size_t, const IRect& region) {
          const Taps a = across->at(region.x), b = across->at(region.maxX() - 1);
          const Taps c = down->at(region.y), d = down->at(region.maxY() - 1);
          return IRect{a.first, c.first, b.first + std::int64_t(b.weights.size()) - a.first,
                       d.first + std::int64_t(d.weights.size()) - c.first};
        };
        return Image::fromNode(std::make_shared<engine::FunctionNode>(
            extent, std::vector<engine::NodePtr>{input}, roi, [=](Buffer& out, engine::Evaluator& ev) {
              const IRect& region = out.region();
              const IRect source = roi(0, region);
              const Buffer src = ev.read(*input, source);
              // Columns first (rows of the source), then rows.
              Buffer rows({region.x, source.y, region.width, source.height});
              std::vector<Taps> computed;  // only for positions outside the extent
              std::vector<TapRun> columns(std::size_t(region.width));
              for (std::int64_t x = region.x; x < region.maxX(); ++x) {
                const Taps* t = across->find(x);
                if (!t) {
                  computed.reserve(std::size_t(region.width));
                  computed.push_back(across->at(x));
                  t = &computed.back();
                }
                columns[std::size_t(x - region.x)] = {std::ptrdiff_t(t->first - source.x), t->weights.size(),
                                                      t->weights.data()};
              }
              if (const std::size_t f = across->wholeFactor()) {
                const std::vector<StridedRun> strided = stridedRuns(*across, region.x, columns.size());
                for (std::int64_t y = source.y; y < source.maxY(); ++y)
                  for (const StridedRun& r : strided) {
                    const TapRun& run = columns[r.start];
                    stridedTapsAcross(src.at(source.x, y) + 4 * run.first, run.weights, run.count, r.count,
                                      rows.row(y) + 4 * r.start, f);
                  }
              } else {
                for (std::int64_t y = source.y; y < source.maxY(); ++y)
                  tapsAcross(src.at(source.x, y), columns.data(), columns.size(), rows.row(y));
              }
              std::vector<const float*> taps;
              for (std::int64_t y = region.y; y < region.maxY(); ++y) {
                Taps outside;
                const Taps* t = down->find(y);
                if (!t) t = &(outside = down->at(y));
                taps.clear();
                for (std::size_t k = 0; k < t->weights.size(); ++k) taps.push_back(rows.row(t->first + std::int64_t(k)));
                weightedRows(taps.data(), t->weights.data(), taps.size(), out.row(y), std::size_t(region.width) * 4);
              }
            }));
      });
}

}  // namespace img::filters
