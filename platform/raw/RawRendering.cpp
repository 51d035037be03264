/*
 * Holds the arithmetic of highlight reconstruction and the base tone curve. Scene light is turned
 * into stops, looked up on a monotone cubic in encoded values, then decoded to linear display
 * light. The table samples that same curve once at construction, so a change to the points reaches
 * both paths.
 */
#include "platform/raw/RawRendering.h"

#include <algorithm>
#include <cmath>

namespace raw {
namespace {

// The curve's points: stops below the clip (log2 of the scene light) and the display
// value, sRGB-encoded. Between them a monotone cubic; below the first the display light
// falls in proportion to the scene light.
struct TonePoint {
  double stops, encoded;
};
constexpr TonePoint kCurve[] = {{-10, 0.012}, {-8, 0.028}, {-7, 0.050}, {-6, 0.100}, {-5, 0.215},
                                {-4, 0.415},  {-3, 0.615}, {-2, 0.790}, {-1, 0.925}, {0, 1.000}};
constexpr int kPoints = int(std::size(kCurve));

double decoded(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Fritsch and Carlson's slopes: a cubic through the points that never overshoots them.
std::vector<double> monotoneSlopes() {
  std::vector<double> secant(kPoints - 1), slope(kPoints);
  for (int i = 0; i + 1 < kPoints; ++i)
    secant[std::size_t(i)] = (kCurve[i + 1].encoded - kCurve[i].encoded) / (kCurve[i + 1].stops - kCurve[i].stops);
  slope[0] = secant[0];
  slope[kPoints - 1] = secant[kPoints - 2];
  for (int i = 1; i + 1 < kPoints; ++i) {
    const double a = secant[std::size_t(i) - 1], b = secant[std::size_t(i)];
    // Equal neighbours give their own slope; otherwise the result stays under 1.5 times the
    // flatter one, which keeps the cubic monotone. For secants 0.2 and 0.175 it is about 0.186.
    slope[std::size_t(i)] = a * b <= 0 ? 0 : 3 * (a + b) / ((2 * b + a) / a + (b + 2 * a) / b);
  }
  return slope;
}

double encodedAt(double stops) {
  static const std::vector<double> slope = monotoneSlopes();
  int i = 0;
  while (i + 2 < kPoints && stops > kCurve[i + 1].stops) ++i;
  const TonePoint &p = kCurve[i], &q = kCurve[i + 1];
  const double h = q.stops - p.stops, t = (stops - p.stops) / h;
  const double h00 = (1 + 2 * t) * (1 - t) * (1 - t), h10 = t * (1 - t) * (1 - t), h01 = t * t * (3 - 2 * t),
               h11 = t * t * (t - 1);
  return h00 * p.encoded + h10 * h * slope[std::size_t(i)] + h01 * q.encoded + h11 * h * slope[std::size_t(i) + 1];
}

}  // namespace

void reconstructHighlights(const float camera[3], const float multipliers[3], float balanced[3]) {
  float brightest = 0;
  // The brightest channel must be known before the blend below changes any of them.
  for (int c = 0; c < 3; ++c) brightest = std::max(brightest, balanced[c] = camera[c] * multipliers[c]);
  for (int c = 0; c < 3; ++c) {
    const float t = std::clamp((camera[c] - kClipStart) / (kClipFull - kClipStart), 0.0f, 1.0f);
    // Smoothstep: a camera value of 0.94 lies halfway, so its weight is 0.5.
    const float weight = t * t * (3 - 2 * t);
    balanced[c] += weight * (brightest - balanced[c]);
  }
}

// Three stops below the clip, 0.125 encodes to 0.615 and decodes to about 0.336. The negated test
// also sends NaN to 0.
double baseTone(double scene) {
  if (!(scene > 0)) return 0;
  if (scene >= 1) return 1;
  const double stops = std::log2(scene);
  if (stops < kCurve[0].stops) return decoded(kCurve[0].encoded) * scene / std::exp2(kCurve[0].stops);
  return std::clamp(decoded(encodedAt(stops)), 0.0, 1.0);
}

// Entry i holds the tone of (i / 2048) squared, so scene 0.25 reads entry 1024. The extra last
// entry gives the interpolation its upper neighbour.
BaseToneTable::BaseToneTable() : values_(std::size_t(kSteps) + 1) {
  for (int i = 0; i <= kSteps; ++i) {
    const double root = double(i) / kSteps;
    values_[std::size_t(i)] = float(baseTone(root * root));
  }
}

}  // namespace raw
