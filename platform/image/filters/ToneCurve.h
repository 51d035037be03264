#pragma once
// CIToneCurve's meaning: one curve for R, G and B through five points, a natural cubic
// spline evaluated on a perceptual (gamma 2) encoding of the working values.
#include <array>
#include <vector>

#include "platform/image/Geometry.h"
#include "platform/image/filters/ColorKernels.h"

namespace img::filters {

class ToneCurve {
 public:
  // Points sorted by x; of two points with the same x the later one counts.
  ToneCurve(std::array<Point, 5> points, bool extrapolate);

  // The spline at v (perceptual domain); outside the points' x range it holds the end
  // values, or continues with the end slopes when extrapolating.
  double spline(double v) const;
  // The curve on a working value c: v = sgn(c)·sqrt|c|, clamped to [0, 1] unless
  // extrapolating, y = S(v), back as sgn(y)·y².
  float apply(float c) const;
  // The same through a baked table (the fast path renders use).
  float applyTabulated(float c) const;
  bool isIdentity() const { return identity_; }
  bool extrapolates() const { return extrapolate_; }
  // The spline as polynomial pieces, for the fast path.
  SplineSegments segments() const;

 private:
  std::vector<double> x_, y_, m_;  // knots and second derivatives
  bool extrapolate_;
  bool identity_;
  std::vector<float> table_;  // S over [0, 1]
};

}  // namespace img::filters
