/*
 * Defines the smear for one pixel and applies it along a row, in plain scalar code. It is the
 * reference for the vector path, which also hands it edge groups and row remainders, so a change
 * to the formula here has to be made there too.
 */
#include "pipeline/LensKernel.h"

#include <algorithm>
#include <cmath>

namespace orvane::lens {
namespace {

// The bounds test makes any coordinate valid, and a sample straddling the border blends with zero.
inline float tap(const Source& s, std::int64_t x, std::int64_t y, int c) {
  if (x < s.x0 || y < s.y0 || x >= s.x0 + s.width || y >= s.y0 + s.height) return 0;
  return s.planes[c][std::size_t(y - s.y0) * s.stride + std::size_t(x - s.x0)];
}

// One channel, bilinear, pixel centres at +0.5, transparent black beyond the source.
inline float sampleChannel(const Source& s, float x, float y, int c) {
  // For x = 10.75, fx is 10.25: column 10 weighs 0.75 and column 11 weighs 0.25.
  const float fx = x - 0.5f, fy = y - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float wx = fx - x0f, wy = fy - y0f;
  const auto x0 = std::int64_t(x0f), y0 = std::int64_t(y0f);
  const float top = tap(s, x0, y0, c) + (tap(s, x0 + 1, y0, c) - tap(s, x0, y0, c)) * wx;
  const float bottom = tap(s, x0, y0 + 1, c) + (tap(s, x0 + 1, y0 + 1, c) - tap(s, x0, y0 + 1, c)) * wx;
  return top + (bottom - top) * wy;
}

}  // namespace

void motionBlurPixel(const Source& src, float px, float py, const Parameters& k, float out[4]) {
  static constexpr float kChannelStart[3] = {1.0f, 1.5f, 2.0f};
  // At least one sample is taken, so the average never divides by zero.
  const int n = std::max(1, int(k.samples));
  // Strength: 0 inside the falloff radius, 1 from the middle of the edges outwards.
  const float nx = (px / k.width - 0.5f) * 2, ny = (py / k.height - 0.5f) * 2;
  // With a falloff of 0.1, a radius of 0.55 gives 0.45 / 0.9 = 0.5.
  const float strength = std::clamp((std::sqrt(nx * nx + ny * ny) - k.falloff) / (1 - k.falloff), 0.0f, 1.0f);
  // The direction away from the centre in normalised coordinates; none at the centre.
  float ux = (px - k.width / 2) / k.width, uy = (py - k.height / 2) / k.height;
  const float length = std::sqrt(ux * ux + uy * uy);
  ux = length > 0 ? ux / length : 0, uy = length > 0 ? uy / length : 0;
  const float vx = ux * strength * k.blur, vy = uy * strength * k.blur;
  const float stepX = -vx / k.samples, stepY = -vy / k.samples;
  for (int c = 0; c < 3; ++c) {
    // At full strength, blur 10 and 15 samples, red covers 10 to 19.3 pixels inward and blue 20 to
    // 29.3.
    float ox = -vx * kChannelStart[c], oy = -vy * kChannelStart[c], sum = 0;
    for (int s = 0; s < n; ++s) {
      sum += sampleChannel(src, px + ox, py + oy, c);
      ox += stepX, oy += stepY;
    }
    out[c] = sum / float(n);
  }
  out[3] = 1.0f;
}

void motionBlurRowScalar(const Source& src, std::int64_t x, std::int64_t y, std::size_t n, const Parameters& k,
                         float* out) {
  for (std::size_t i = 0; i < n; ++i) motionBlurPixel(src, float(x + std::int64_t(i)) + 0.5f, float(y) + 0.5f, k, out + 4 * i);
}

void splitRowScalar(const float* rgba, std::size_t n, float* r, float* g, float* b) {
  for (std::size_t i = 0; i < n; ++i, rgba += 4) r[i] = rgba[0], g[i] = rgba[1], b[i] = rgba[2];
}

}  // namespace orvane::lens
