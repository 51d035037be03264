// The plain references of the colour kernels: what each filter does to a pixel.
#include "platform/image/filters/ColorKernels.h"

#include <algorithm>
#include <cmath>

#include "platform/image/filters/PixelMath.h"

namespace img::filters {
namespace {
// Rec. 709 luma in the form common on the platform.
constexpr float kLuma[3] = {0.2125f, 0.7154f, 0.0721f};

// Needs steps + 1 entries. At u = 1, f equals steps and i is held at steps - 1, so the fraction is
// 1 and the result is table[steps] without reading past it.
float lookUp(const float* table, int steps, float u) {
  const float f = std::clamp(u, 0.0f, 1.0f) * float(steps);
  const int i = std::min(int(f), steps - 1);
  return table[i] + (table[i + 1] - table[i]) * (f - float(i));
}
}  // namespace

void colorControlsRowScalar(float* p, std::size_t n, float s, float b, float k) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = unpremultiply(p);
    // Taken before the loop below overwrites the channels it depends on.
    const float y = p[0] * kLuma[0] + p[1] * kLuma[1] + p[2] * kLuma[2];
    // For y 0.4, channel 0.8, s 0.5, k 2 and b 0.1: saturation gives 0.6, contrast 0.7, brightness
    // 0.8. The result is not clamped.
    for (int c = 0; c < 3; ++c) p[c] = ((y + s * (p[c] - y)) - 0.5f) * k + 0.5f + b;
    premultiply(p, a);
  }
}

// Compares exactly, so a matrix even slightly off the identity takes the general path. NaN fails
// the comparisons and does so too.
bool scalesAlphaOnly(const float m[20]) {
  static constexpr float identity[15] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};
  for (int k = 0; k < 15; ++k)
    if (m[k] != identity[k]) return false;
  return m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] >= 0 && m[18] <= 1 && m[19] == 0;
}

void colorMatrixRowScalar(float* p, std::size_t n, const float m[20]) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    float s[4] = {p[0], p[1], p[2], p[3]};
    unpremultiply(s);
    // Results are gathered apart from s because each row needs all four source values.
    float o[4];
    for (int r = 0; r < 4; ++r)
      o[r] = m[5 * r] * s[0] + m[5 * r + 1] * s[1] + m[5 * r + 2] * s[2] + m[5 * r + 3] * s[3] + m[5 * r + 4];
    premultiply(o, std::clamp(o[3], 0.0f, 1.0f));
    std::copy(o, o + 4, p);
  }
}

// With no bias the matrix is linear, so applying it to premultiplied colour equals applying it to
// plain colour and multiplying by alpha afterwards. No division is needed.
void matrix3RowScalar(float* p, std::size_t n, const float m[9]) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float r = p[0], g = p[1], b = p[2];
    p[0] = m[0] * r + m[1] * g + m[2] * b;
    p[1] = m[3] * r + m[4] * g + m[5] * b;
    p[2] = m[6] * r + m[7] * g + m[8] * b;
  }
}

void toneCurveRowScalar(float* p, std::size_t n, const SplineSegments& s) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = unpremultiply(p);
    for (int c = 0; c < 3; ++c) {
      // The spline works on square roots. The inner clamp keeps sqrt away from negative values;
      // the outer one holds v within the spline's range.
      const float v = std::clamp(std::sqrt(std::clamp(p[c], 0.0f, 1.0f)), s.lo, s.hi);
      int k = 0;
      while (k + 1 < s.count && v >= s.start[k + 1]) ++k;
      const float t = v - s.start[k];
      const float y = ((s.d[k] * t + s.c[k]) * t + s.b[k]) * t + s.a[k];
      // Squares the value back but keeps its sign: -0.2 becomes -0.04, not 0.04.
      p[c] = y * std::fabs(y);
    }
    premultiply(p, a);
  }
}

void transferCurveRowScalar(float* p, std::size_t n, const float* table, int steps, TransferCurve exact) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = unpremultiply(p);
    for (int c = 0; c < 3; ++c) p[c] = p[c] >= 0.0f && p[c] <= 1.0f ? lookUp(table, steps, p[c]) : exact(p[c]);
    premultiply(p, a);
  }
}

void clampToAlphaRowScalar(float* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    // A bound of at least 0 keeps the clamp's limits in order.
    const float a = p[3] > 0 ? p[3] : 0.0f;
    for (int c = 0; c < 3; ++c) p[c] = p[3] > 0 ? std::clamp(p[c], 0.0f, a) : 0.0f;
  }
}

void perceptualCurveRowScalar(float* p, std::size_t n, const CubicPieces& curve) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = unpremultiply(p);
    // The curve's value is stored as it is, with no squaring as in toneCurveRowScalar.
    for (int c = 0; c < 3; ++c) p[c] = curve.at(std::sqrt(std::clamp(p[c], 0.0f, 1.0f)));
    premultiply(p, a);
  }
}

void luminanceGainRowScalar(float* p, std::size_t n, const float* table, int steps, float below) {
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    // Also protects the division by alpha below.
    if (p[3] <= 0) continue;
    const float y = (p[0] * 0.2126f + p[1] * 0.7152f + p[2] * 0.0722f) / p[3];
    const float m = std::sqrt(std::max(y, 0.0f));
    // Luminance above 1 uses the table's last gain. One factor for all three channels keeps their
    // ratios, and it applies equally to premultiplied colour.
    const float gain = m < 1e-6f ? below : lookUp(table, steps, m);
    p[0] *= gain;
    p[1] *= gain;
    p[2] *= gain;
  }
}

void vignetteRowScalar(float* p, std::size_t n, std::int64_t x, std::int64_t y, const VignetteGeometry& g,
                       float intensity, float power, const CubicPieces* pieces) {
  // The vertical distance is the same for the whole row, so it is computed once.
  const double dy = (double(y) + 0.5 - g.cy) * g.invHalfDiagonal;
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const double dx = (double(x + std::int64_t(i)) + 0.5 - g.cx) * g.invHalfDiagonal;
    // Squared distance, capped at 1, so the gain stops changing farther out. With intensity 0.5,
    // power 1 and no pieces, u = 0.5 gives a gain of 0.75.
    const float u = std::min(float(dx * dx + dy * dy), 1.0f);
    const float gain = 1.0f - intensity * (pieces ? pieces->at(u) : std::pow(u, power));
    p[0] *= gain;
    p[1] *= gain;
    p[2] *= gain;
  }
}

}  // namespace img::filters
