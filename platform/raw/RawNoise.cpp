#include "platform/raw/RawNoise.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace raw {
namespace {

// Rows handled together; the windows need `halo` rows above and below a band.
constexpr int kBandRows = 64;
constexpr float kClipped = 0.999f;

// A plane of floats over a band of rows.
struct Plane {
  int width = 0, height = 0;
  std::vector<float> v;
  Plane(int w, int h) : width(w), height(h), v(std::size_t(w) * std::size_t(h)) {}
  float* row(int y) { return v.data() + std::size_t(y) * std::size_t(width); }
  const float* row(int y) const { return v.data() + std::size_t(y) * std::size_t(width); }
};

// The mean over the (2r+1)² window, the window cut at the plane's edges.
Plane boxMean(const Plane& in, int r) {
  const int w = in.width, h = in.height;
  Plane across(w, h), out(w, h);
  for (int y = 0; y < h; ++y) {
    const float* s = in.row(y);
    float* d = across.row(y);
    double sum = 0;
    for (int x = 0; x < std::min(r, w); ++x) sum += s[x];
    for (int x = 0; x < w; ++x) {
      if (x + r < w) sum += s[x + r];
      if (x - r - 1 >= 0) sum -= s[x - r - 1];
      d[x] = float(sum / (std::min(x + r, w - 1) - std::max(x - r, 0) + 1));
    }
  }
  std::vector<double> sum(std::size_t(w), 0.0);
  for (int y = 0; y < std::min(r, h); ++y)
    for (int x = 0; x < w; ++x) sum[std::size_t(x)] += across.row(y)[x];
  for (int y = 0; y < h; ++y) {
    if (y + r < h)
      for (int x = 0; x < w; ++x) sum[std::size_t(x)] += across.row(y + r)[x];
    if (y - r - 1 >= 0)
      for (int x = 0; x < w; ++x) sum[std::size_t(x)] -= across.row(y - r - 1)[x];
    const float n = float(std::min(y + r, h - 1) - std::max(y - r, 0) + 1);
    float* d = out.row(y);
    for (int x = 0; x < w; ++x) d[x] = float(sum[std::size_t(x)]) / n;
  }
  return out;
}

Plane product(const Plane& a, const Plane& b) {
  Plane out(a.width, a.height);
  for (std::size_t i = 0; i < out.v.size(); ++i) out.v[i] = a.v[i] * b.v[i];
  return out;
}

// He, Sun and Tang's guided filter: within every window p is modelled as a·guide + b,
// with a shrunk towards 0 (plain averaging) where the guide varies less than `eps`.
Plane guided(const Plane& guide, const Plane& meanGuide, const Plane& guideVariance, const Plane& p, int r, float eps) {
  const Plane meanP = boxMean(p, r);
  const Plane meanGP = boxMean(product(guide, p), r);
  Plane a(p.width, p.height), b(p.width, p.height);
  for (std::size_t i = 0; i < a.v.size(); ++i) {
    a.v[i] = (meanGP.v[i] - meanGuide.v[i] * meanP.v[i]) / (guideVariance.v[i] + eps);
    b.v[i] = meanP.v[i] - a.v[i] * meanGuide.v[i];
  }
  const Plane meanA = boxMean(a, r), meanB = boxMean(b, r);
  Plane out(p.width, p.height);
  for (std::size_t i = 0; i < out.v.size(); ++i) out.v[i] = meanA.v[i] * guide.v[i] + meanB.v[i];
  return out;
}

struct GuideStatistics {
  Plane mean, variance;
};

GuideStatistics statistics(const Plane& guide, int r) {
  GuideStatistics s{boxMean(guide, r), boxMean(product(guide, guide), r)};
  for (std::size_t i = 0; i < s.variance.v.size(); ++i)
    s.variance.v[i] = std::max(0.0f, s.variance.v[i] - s.mean.v[i] * s.mean.v[i]);
  return s;
}

// Rows [top, bottom) of `out` from the rows of `in` around them.
void reduceBand(const img::Bitmap& in, img::Bitmap& out, int top, int bottom, const NoiseReduction& amount) {
  const int halo = 2 * std::max(amount.lumaRadius, amount.colourRadius);
  const int first = std::max(0, top - halo), last = std::min(in.height(), bottom + halo);
  const int w = in.width(), h = last - first;
  Plane luma(w, h), red(w, h), blue(w, h);
  for (int y = 0; y < h; ++y) {
    const float* p = reinterpret_cast<const float*>(in.row(first + y));
    float *l = luma.row(y), *cr = red.row(y), *cb = blue.row(y);
    for (int x = 0; x < w; ++x, p += 4) {
      const float r = std::sqrt(std::max(p[0], 0.0f)), g = std::sqrt(std::max(p[1], 0.0f)),
                  b = std::sqrt(std::max(p[2], 0.0f));
      l[x] = (r + 2 * g + b) / 4, cr[x] = r - g, cb[x] = b - g;
    }
  }
  const float noise2 = amount.noise * amount.noise;
  const GuideStatistics small = statistics(luma, amount.lumaRadius);
  const Plane smoothLuma = guided(luma, small.mean, small.variance, luma, amount.lumaRadius, 2.25f * noise2);
  const GuideStatistics wide = statistics(luma, amount.colourRadius);
  const Plane smoothRed = guided(luma, wide.mean, wide.variance, red, amount.colourRadius, 4 * noise2);
  const Plane smoothBlue = guided(luma, wide.mean, wide.variance, blue, amount.colourRadius, 4 * noise2);
  for (int y = top; y < bottom; ++y) {
    const int i = y - first;
    const float* p = reinterpret_cast<const float*>(in.row(y));
    float* d = reinterpret_cast<float*>(out.row(y));
    const float *l = smoothLuma.row(i), *cr = smoothRed.row(i), *cb = smoothBlue.row(i);
    for (int x = 0; x < w; ++x, p += 4, d += 4) {
      const float g = l[x] - (cr[x] + cb[x]) / 4;
      const float rgb[3] = {g + cr[x], g, g + cb[x]};
      for (int c = 0; c < 3; ++c) d[c] = p[c] >= kClipped ? p[c] : std::max(rgb[c], 0.0f) * std::max(rgb[c], 0.0f);
      d[3] = p[3];
    }
  }
}

}  // namespace

NoiseReduction noiseReductionForIso(double iso) {
  if (!(iso > 0)) iso = 100;
  // Photon noise at the sensor's clip is about 0.5 % of white at ISO 100 and grows with
  // the square root of the gain; as square roots it is half the square root of the
  // variance per unit of signal.
  NoiseReduction n;
  n.noise = float(0.5 * std::sqrt(iso * 2.5e-7));
  n.lumaRadius = iso >= 1600 ? 2 : 1;
  n.colourRadius = std::clamp(int(std::lround(2 + 1.5 * std::log2(iso / 200))), 2, 8);
  return n;
}

void reduceNoise(img::Bitmap& cameraRgb, const NoiseReduction& amount) {
  if (cameraRgb.empty() || amount.noise <= 0) return;
  img::Bitmap out = img::Bitmap::makeForOverwrite(cameraRgb.width(), cameraRgb.height(), cameraRgb.format(),
                                                  cameraRgb.colorSpace());
  if (out.empty()) return;
  const int bands = (cameraRgb.height() + kBandRows - 1) / kBandRows;
  tbb::parallel_for(tbb::blocked_range<int>(0, bands), [&](const tbb::blocked_range<int>& range) {
    for (int band = range.begin(); band < range.end(); ++band)
      reduceBand(cameraRgb, out, band * kBandRows, std::min(cameraRgb.height(), (band + 1) * kBandRows), amount);
  });
  cameraRgb = out;
}

}  // namespace raw
