#include "platform/image/filters/ToneCurve.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/image/ColorSpace.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/CubeLookupNode.h"
#include "platform/image/filters/PixelMath.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {
namespace {
constexpr int kTableSteps = 4096;
}

ToneCurve::ToneCurve(std::array<Point, 5> points, bool extrapolate) : extrapolate_(extrapolate) {
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  for (const Point& p : points) {
    if (!x_.empty() && x_.back() == p.x) {
      y_.back() = p.y;  // the later of two points with the same x
      continue;
    }
    x_.push_back(p.x);
    y_.push_back(p.y);
  }
  // Natural spline: second derivatives from the tridiagonal system, zero at both ends.
  const std::size_t n = x_.size();
  m_.assign(n, 0.0);
  if (n > 2) {
    std::vector<double> c(n, 0.0), d(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const double h0 = x_[i] - x_[i - 1], h1 = x_[i + 1] - x_[i];
      const double a = h0, b = 2 * (h0 + h1), cc = h1;
      const double r = 6 * ((y_[i + 1] - y_[i]) / h1 - (y_[i] - y_[i - 1]) / h0);
      const double denom = b - a * c[i - 1];
      c[i] = cc / denom;
      d[i] = (r - a * d[i - 1]) / denom;
    }
    for (std::size_t i = n - 2; i >= 1; --i) m_[i] = d[i] - c[i] * m_[i + 1];
  }
  identity_ = true;
  for (std::size_t i = 0; i < n; ++i) identity_ = identity_ && std::fabs(x_[i] - y_[i]) < 1e-12;
  identity_ = identity_ && n >= 2 && x_.front() <= 0 && x_.back() >= 1;
  table_.resize(kTableSteps + 1);
  for (int i = 0; i <= kTableSteps; ++i) table_[i] = float(spline(double(i) / kTableSteps));
}

SplineSegments ToneCurve::segments() const {
  SplineSegments s;
  const std::size_t n = x_.size();
  s.lo = float(x_.front());
  s.hi = float(x_.back());
  if (n == 1) {
    s.a[0] = float(y_[0]);
    return s;
  }
  s.count = int(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double h = x_[i + 1] - x_[i];
    s.start[i] = float(x_[i]);
    s.a[i] = float(y_[i]);
    s.b[i] = float((y_[i + 1] - y_[i]) / h - h * (2 * m_[i] + m_[i + 1]) / 6);
    s.c[i] = float(m_[i] / 2);
    s.d[i] = float((m_[i + 1] - m_[i]) / (6 * h));
  }
  return s;
}

double ToneCurve::spline(double v) const {
  const std::size_t n = x_.size();
  if (n == 1) return y_[0];
  if (v <= x_.front() || v >= x_.back()) {
    const bool low = v <= x_.front();
    if (!extrapolate_) return low ? y_.front() : y_.back();
    // End slopes of a natural spline segment.
    const std::size_t i = low ? 0 : n - 2;
    const double h = x_[i + 1] - x_[i];
    const double slope = low ? (y_[1] - y_[0]) / h - h * (2 * m_[0] + m_[1]) / 6
                             : (y_[n - 1] - y_[n - 2]) / h + h * (m_[n - 2] + 2 * m_[n - 1]) / 6;
    return low ? y_.front() + slope * (v - x_.front()) : y_.back() + slope * (v - x_.back());
  }
  const std::size_t i = std::upper_bound(x_.begin(), x_.end(), v) - x_.begin() - 1;
  const double h = x_[i + 1] - x_[i], t = (v - x_[i]) / h;
  const double a = 1 - t;
  return a * y_[i] + t * y_[i + 1] + ((a * a * a - a) * m_[i] + (t * t * t - t) * m_[i + 1]) * h * h / 6;
}

float ToneCurve::apply(float c) const {
  double v = std::copysign(std::sqrt(std::fabs(double(c))), double(c));
  if (!extrapolate_) v = std::clamp(v, 0.0, 1.0);
  const double y = spline(v);
  return float(std::copysign(y * y, y));
}

float ToneCurve::applyTabulated(float c) const {
  float v = std::copysign(std::sqrt(std::fabs(c)), c);
  if (v < 0 || v > 1) {
    if (!extrapolate_) v = std::clamp(v, 0.0f, 1.0f);
    else return apply(c);
  }
  const float f = v * kTableSteps;
  const int i = std::min(int(f), kTableSteps - 1);
  const float y = table_[i] + (table_[i + 1] - table_[i]) * (f - float(i));
  return std::copysign(y * y, y);
}

bool isIdentityToneCurve(const Filter& curve) {
  const auto* extrapolate = std::get_if<double>(&curve.value("inputExtrapolate"));
  if (!extrapolate || *extrapolate != 0) return false;
  for (int i = 0; i < 5; ++i) {
    const auto* p = std::get_if<Vector>(&curve.value("inputPoint" + std::to_string(i)));
    if (!p || p->x() != 0.25 * i || p->y() != 0.25 * i) return false;
  }
  return true;
}

namespace {

std::array<Point, 5> curvePoints(const Filter& curve) {
  std::array<Point, 5> points;
  for (int i = 0; i < 5; ++i) {
    const auto* v = std::get_if<Vector>(&curve.value("inputPoint" + std::to_string(i)));
    points[std::size_t(i)] = v ? Point{v->x(), v->y()} : Point{0.25 * i, 0.25 * i};
  }
  return points;
}

// The three steps as one function of s = sqrt(sRGB colour), in cubic pieces. Without
// extrapolation the curve clamps its input to [0, 1], and both transfer curves keep 0
// and 1, so colour outside [0, 1] ends where 0 or 1 does; in sqrt(s) the function is
// smooth down to black, where the curve's own square root would make pieces in the
// colour itself err. The pieces of the last curve are kept, as a slider drag or a video
// renders the same curve many times.
std::shared_ptr<const CubicPieces> linearLightCurvePieces(const std::array<Point, 5>& points) {
  static std::mutex mutex;
  static std::array<Point, 5> keptPoints;
  static std::shared_ptr<const CubicPieces> kept;
  std::lock_guard lock(mutex);
  const auto same = [&] {
    for (std::size_t i = 0; i < points.size(); ++i)
      if (points[i].x != keptPoints[i].x || points[i].y != keptPoints[i].y) return false;
    return true;
  };
  if (kept && same()) return kept;
  const ToneCurve curve(points, false);
  kept = std::make_shared<const CubicPieces>(
      CubicPieces::through([&](double s) { return linearToSrgb(curve.apply(srgbToLinear(float(s * s)))); }));
  keptPoints = points;
  return kept;
}

// The cube with the curve folded into its cells. The curve acts on each channel of a
// pixel alone, so at the cube's lattice points the folded table gives exactly the cube
// followed by the curve. Between them it interpolates curved cells instead of curving
// the interpolated colour; the two differ by the curve's bend over the spread of one
// cell's colours, a small fraction of an 8-bit step for a film and a fade. The last fold
// is kept, as a video folds the same cube and curve for every frame.
std::shared_ptr<const Cube> curvedCube(const std::shared_ptr<const Cube>& cube,
                                       const std::shared_ptr<const CubicPieces>& pieces) {
  static std::mutex mutex;
  static std::weak_ptr<const Cube> keptCube;
  static std::weak_ptr<const CubicPieces> keptPieces;
  static std::shared_ptr<const Cube> kept;
  std::lock_guard lock(mutex);
  if (kept && keptCube.lock() == cube && keptPieces.lock() == pieces) return kept;
  auto curved = std::make_shared<Cube>(*cube);
  perceptualCurveRow(curved->cells.data(), curved->cells.size() / 4, *pieces);
  keptCube = cube;
  keptPieces = pieces;
  kept = curved;
  return kept;
}

}  // namespace

Image toneCurveInLinearLight(const Filter& curve, const Image& in) {
  const auto* extrapolate = std::get_if<double>(&curve.value("inputExtrapolate"));
  if (!in || !extrapolate || *extrapolate != 0) return {};
  auto pieces = linearLightCurvePieces(curvePoints(curve));
  if (const auto* lookup = dynamic_cast<const CubeLookupNode*>(in.node().get()); lookup && !lookup->extrapolates())
    return Image::fromNode(std::make_shared<CubeLookupNode>(lookup->input(), curvedCube(lookup->cube(), pieces), false));
  return applyPointOp(in, [pieces](float* p, std::size_t n, std::int64_t, std::int64_t) {
    perceptualCurveRow(p, n, *pieces);
  });
}

std::shared_ptr<Filter> makeToneCurve() {
  return std::make_shared<SimpleFilter>(
      "CIToneCurve",
      std::vector<InputSpec>{imageInput(), vector2Input("inputPoint0", 0, 0), vector2Input("inputPoint1", 0.25, 0.25),
                             vector2Input("inputPoint2", 0.5, 0.5), vector2Input("inputPoint3", 0.75, 0.75),
                             vector2Input("inputPoint4", 1, 1), numberInput("inputExtrapolate", 0)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        std::array<Point, 5> points;
        for (int i = 0; i < 5; ++i) {
          const Vector v = f.vector("inputPoint" + std::to_string(i));
          points[i] = {v.x(), v.y()};
        }
        const bool extrapolate = f.number("inputExtrapolate") != 0;
        if (isIdentityToneCurve(f)) {
          // The diagonal only holds colour within [0, 1]: c within [0, a] premultiplied,
          // which 8-bit pixels already are in any working space.
          const auto* source = dynamic_cast<const engine::SourceNode*>(in.node().get());
          if (source && source->bitmap().format() != PixelFormat::RGBAf) return in;
          return applyPointOp(in, [](float* p, std::size_t n, std::int64_t, std::int64_t) { clampToAlphaRow(p, n); });
        }
        auto curve = std::make_shared<const ToneCurve>(points, extrapolate);
        const SplineSegments segments = curve->segments();
        return applyPointOp(in, [curve, segments](float* p, std::size_t n, std::int64_t, std::int64_t) {
          if (!curve->extrapolates()) {
            toneCurveRow(p, n, segments);
            return;
          }
          for (std::size_t i = 0; i < n; ++i, p += 4) {
            const float a = unpremultiply(p);
            for (int c = 0; c < 3; ++c) p[c] = curve->applyTabulated(p[c]);
            premultiply(p, a);
          }
        });
      });
}

}  // namespace img::filters
