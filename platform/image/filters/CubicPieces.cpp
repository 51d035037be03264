/*
 * Fits cubic pieces to a function from its values and slopes at their shared ends, then evaluates
 * the piece that holds u by Horner's rule.
 */
#include "platform/image/filters/CubicPieces.h"

#include <algorithm>
#include <cmath>

namespace img::filters {

CubicPieces CubicPieces::through(const std::function<double(double)>& f) {
  // A step wide enough that f's own rounding (often float) stays small in the slope.
  constexpr double h = 1.0 / kCount, eps = h / 16;
  const auto slope = [&](double u) {
    const double lo = std::max(u - eps, 0.0), hi = std::min(u + eps, 1.0);
    return (f(hi) - f(lo)) / (hi - lo);
  };
  CubicPieces pieces;
  // The factor h turns a slope per unit of u into one per unit of t, which spans one piece.
  double y0 = f(0), d0 = slope(0) * h;
  for (int i = 0; i < kCount; ++i) {
    const double u1 = double(i + 1) * h;
    const double y1 = f(u1), d1 = slope(u1) * h;
    const std::size_t k = std::size_t(i);
    pieces.c0[k] = float(y0);
    pieces.c1[k] = float(d0);
    pieces.c2[k] = float(3 * (y1 - y0) - 2 * d0 - d1);
    pieces.c3[k] = float(2 * (y0 - y1) + d0 + d1);
    y0 = y1;
    d0 = d1;
  }
  return pieces;
}

float CubicPieces::at(float u) const {
  const float f = std::clamp(u, 0.0f, 1.0f) * float(kCount);
  // At u = 1, f is 32; the min keeps it on piece 31, with t = 1.
  const int i = std::min(int(f), kCount - 1);
  const float t = f - float(i);
  const std::size_t k = std::size_t(i);
  return ((c3[k] * t + c2[k]) * t + c1[k]) * t + c0[k];
}

}  // namespace img::filters
