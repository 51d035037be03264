#include "platform/raw/RawNoise.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace raw {
namespace {

// Rows handled together; the windows need `halo` rows above and below a band.
constexpr int kBandRows = 64;
constexpr float kClipped = 0.999f;
constexpr float kPerSample = 1.0f / 65535.0f;

// A plane of floats over a band of rows, in memory of the band's workspace.
struct Plane {
  int width = 0, height = 0;
  std::span<float> v;
  float* row(int y) { return v.data() + std::size_t(y) * std::size_t(width); }
  const float* row(int y) const { return v.data() + std::size_t(y) * std::size_t(width); }
  float at(int x, int y) const { return v[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// The planes of one band, kept by each thread from band to band of one picture: the
// bands are alike, so after the first one no memory is asked for (fresh memory costs
// more than the filtering here).
class Workspace {
 public:
  void reset() { next_ = 0; }
  Plane plane(int w, int h) {
    if (next_ == buffers_.size()) buffers_.emplace_back();
    std::vector<float>& buffer = buffers_[next_++];
    const std::size_t n = std::size_t(w) * std::size_t(h);
    if (buffer.size() < n) buffer.resize(n);
    return {w, h, std::span<float>(buffer.data(), n)};
  }

 private:
  std::vector<std::vector<float>> buffers_;
  std::size_t next_ = 0;
};

// The workspace of the band the thread is working on.
thread_local Workspace* workspace = nullptr;

// The mean over the (2r+1)² window, the window cut at the plane's edges: running sums
// across, then down.
Plane boxMean(const Plane& in, int r) {
  const int w = in.width, h = in.height;
  Plane across = workspace->plane(w, h), out = workspace->plane(w, h);
  std::vector<float> inverse(std::size_t(std::max(w, h)));
  for (int x = 0; x < w; ++x) inverse[std::size_t(x)] = 1.0f / float(std::min(x + r, w - 1) - std::max(x - r, 0) + 1);
  for (int y = 0; y < h; ++y) {
    const float* s = in.row(y);
    float* d = across.row(y);
    float sum = 0;
    for (int x = 0; x < std::min(r, w); ++x) sum += s[x];
    for (int x = 0; x < w; ++x) {
      if (x + r < w) sum += s[x + r];
      if (x - r - 1 >= 0) sum -= s[x - r - 1];
      d[x] = sum * inverse[std::size_t(x)];
    }
  }
  std::vector<float> sum(std::size_t(w), 0.0f);
  for (int y = 0; y < std::min(r, h); ++y) {
    const float* s = across.row(y);
    for (int x = 0; x < w; ++x) sum[std::size_t(x)] += s[x];
  }
  for (int y = 0; y < h; ++y) {
    if (y + r < h) {
      const float* s = across.row(y + r);
      for (int x = 0; x < w; ++x) sum[std::size_t(x)] += s[x];
    }
    if (y - r - 1 >= 0) {
      const float* s = across.row(y - r - 1);
      for (int x = 0; x < w; ++x) sum[std::size_t(x)] -= s[x];
    }
    const float n = 1.0f / float(std::min(y + r, h - 1) - std::max(y - r, 0) + 1);
    float* d = out.row(y);
    for (int x = 0; x < w; ++x) d[x] = sum[std::size_t(x)] * n;
  }
  return out;
}

Plane product(const Plane& a, const Plane& b) {
  Plane out = workspace->plane(a.width, a.height);
  for (std::size_t i = 0; i < out.v.size(); ++i) out.v[i] = a.v[i] * b.v[i];
  return out;
}

// He, Sun and Tang's guided filter: within every window p is modelled as a·guide + b,
// with a shrunk towards 0 (plain averaging) where the guide varies less than `eps`.
// Gives the window means of a and b, which make the output as meanA·guide + meanB.
struct Coefficients {
  Plane a, b;
};

Coefficients guided(const Plane& guide, const Plane& meanGuide, const Plane& guideVariance, const Plane& p, int r,
                    float eps) {
  const Plane meanP = boxMean(p, r);
  const Plane meanGP = boxMean(product(guide, p), r);
  Plane a = workspace->plane(p.width, p.height), b = workspace->plane(p.width, p.height);
  for (std::size_t i = 0; i < a.v.size(); ++i) {
    a.v[i] = (meanGP.v[i] - meanGuide.v[i] * meanP.v[i]) / (guideVariance.v[i] + eps);
    b.v[i] = meanP.v[i] - a.v[i] * meanGuide.v[i];
  }
  return {boxMean(a, r), boxMean(b, r)};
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

// The plane at half size, each pixel the mean of its 2 x 2 block.
Plane halved(const Plane& in) {
  Plane out = workspace->plane((in.width + 1) / 2, (in.height + 1) / 2);
  for (int y = 0; y < out.height; ++y) {
    const float* top = in.row(2 * y);
    const float* bottom = in.row(std::min(2 * y + 1, in.height - 1));
    float* d = out.row(y);
    for (int x = 0; x < out.width; ++x) {
      const int x1 = std::min(2 * x + 1, in.width - 1);
      d[x] = 0.25f * (top[2 * x] + top[x1] + bottom[2 * x] + bottom[x1]);
    }
  }
  return out;
}

// Where full-size pixel i falls between two half-size ones (bilinear enlargement).
struct Tap {
  int first = 0, second = 0;
  float weight = 0;  // of the second
};

std::vector<Tap> enlargementTaps(int full, int half) {
  std::vector<Tap> taps(std::size_t(full > 0 ? full : 0));
  for (int i = 0; i < full; ++i) {
    const float at = std::clamp((float(i) + 0.5f) / 2 - 0.5f, 0.0f, float(half - 1));
    Tap& t = taps[std::size_t(i)];
    t.first = std::min(int(at), std::max(half - 2, 0));
    t.second = std::min(t.first + 1, half - 1);
    t.weight = at - float(t.first);
  }
  return taps;
}

float enlargedAt(const Plane& half, const Tap& across, const Tap& down) {
  const float* top = half.row(down.first);
  const float* bottom = half.row(down.second);
  const float upper = top[across.first] + across.weight * (top[across.second] - top[across.first]);
  const float lower = bottom[across.first] + across.weight * (bottom[across.second] - bottom[across.first]);
  return upper + down.weight * (lower - upper);
}

// Rows [top, bottom) of `out` from the rows of `in` around them. The colour differences
// are filtered at half size (they are smooth, and it is four times less work), their
// coefficients enlarged and applied to the full-size luma, so edges stay as sharp as the
// luma's (He and Sun's fast guided filter).
void reduceBand(const CameraSamples& in, img::Bitmap& out, int top, int bottom, const NoiseReduction& amount) {
  const int halfRadius = std::max(1, amount.colourRadius / 2);
  const int halo = 2 * std::max(amount.lumaRadius, 2 * halfRadius + 2);  // even: the 2 x 2 blocks stay aligned
  const int first = std::max(0, top - halo), last = std::min(in.height, bottom + halo);
  const int w = in.width, h = last - first;
  workspace->reset();
  Plane luma = workspace->plane(w, h), red = workspace->plane(w, h), blue = workspace->plane(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint16_t* p = in.data + std::size_t(first + y) * in.rowSamples;
    float *l = luma.row(y), *cr = red.row(y), *cb = blue.row(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const float r = std::sqrt(p[0] * kPerSample), g = std::sqrt(p[1] * kPerSample), b = std::sqrt(p[2] * kPerSample);
      l[x] = (r + 2 * g + b) / 4, cr[x] = r - g, cb[x] = b - g;
    }
  }
  const float noise2 = amount.noise * amount.noise;
  const GuideStatistics small = statistics(luma, amount.lumaRadius);
  const Coefficients smoothLuma = guided(luma, small.mean, small.variance, luma, amount.lumaRadius, 2.25f * noise2);
  // At half size the noise of a 2 x 2 mean is half as large.
  const Plane halfLuma = halved(luma);
  const GuideStatistics wide = statistics(halfLuma, halfRadius);
  const Coefficients smoothRed = guided(halfLuma, wide.mean, wide.variance, halved(red), halfRadius, noise2);
  const Coefficients smoothBlue = guided(halfLuma, wide.mean, wide.variance, halved(blue), halfRadius, noise2);
  const std::vector<Tap> across = enlargementTaps(w, halfLuma.width), down = enlargementTaps(h, halfLuma.height);
  for (int y = top; y < bottom; ++y) {
    const int i = y - first;
    const std::uint16_t* p = in.data + std::size_t(y) * in.rowSamples;
    float* d = reinterpret_cast<float*>(out.row(y));
    const float *l = luma.row(i), *la = smoothLuma.a.row(i), *lb = smoothLuma.b.row(i);
    const Tap& row = down[std::size_t(i)];
    for (int x = 0; x < w; ++x, p += 3, d += 4) {
      const Tap& column = across[std::size_t(x)];
      const float cr = enlargedAt(smoothRed.a, column, row) * l[x] + enlargedAt(smoothRed.b, column, row);
      const float cb = enlargedAt(smoothBlue.a, column, row) * l[x] + enlargedAt(smoothBlue.b, column, row);
      const float g = la[x] * l[x] + lb[x] - (cr + cb) / 4;
      const float rgb[3] = {g + cr, g, g + cb};
      for (int c = 0; c < 3; ++c) {
        const float v = p[c] * kPerSample;
        d[c] = v >= kClipped ? v : std::max(rgb[c], 0.0f) * std::max(rgb[c], 0.0f);
      }
      d[3] = 1.0f;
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

void reduceNoise(const CameraSamples& samples, img::Bitmap& cameraRgb, const NoiseReduction& amount) {
  if (cameraRgb.width() != samples.width || cameraRgb.height() != samples.height) return;
  if (amount.noise <= 0) {
    tbb::parallel_for(0, samples.height, [&](int y) {
      const std::uint16_t* p = samples.data + std::size_t(y) * samples.rowSamples;
      float* d = reinterpret_cast<float*>(cameraRgb.row(y));
      for (int x = 0; x < samples.width; ++x, p += 3, d += 4)
        d[0] = p[0] * kPerSample, d[1] = p[1] * kPerSample, d[2] = p[2] * kPerSample, d[3] = 1.0f;
    });
    return;
  }
  const int bands = (samples.height + kBandRows - 1) / kBandRows;
  tbb::enumerable_thread_specific<Workspace> workspaces;  // freed when the picture is done
  tbb::parallel_for(tbb::blocked_range<int>(0, bands), [&](const tbb::blocked_range<int>& range) {
    workspace = &workspaces.local();
    for (int band = range.begin(); band < range.end(); ++band)
      reduceBand(samples, cameraRgb, band * kBandRows, std::min(samples.height, (band + 1) * kBandRows), amount);
    workspace = nullptr;
  });
}

}  // namespace raw
