#include "pipeline/GrainKernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::grain {
namespace {

// A 32-bit integer mixer (PCG output permutation), chained per cell, seed and field.
inline std::uint32_t mix(std::uint32_t v) {
  const std::uint32_t s = v * 747796405u + 2891336453u;
  const std::uint32_t w = ((s >> ((s >> 28) + 4)) ^ s) * 277803737u;
  return (w >> 22) ^ w;
}

inline float uniform(std::uint32_t h) { return float(h >> 8) * (1.0f / 16777216.0f); }

// Log-normal radii by the inverse normal distribution at 4096 evenly spaced quantiles:
// one table read per grain instead of a logarithm, a cosine and an exponential.
struct RadiusTable {
  std::array<float, 4096> radius;
  RadiusTable() {
    for (int k = 0; k < 4096; ++k) {
      const double p = (k + 0.5) / 4096.0;
      double lo = -10, hi = 10;  // the quantile by bisection of the normal distribution
      for (int step = 0; step < 80; ++step) {
        const double mid = 0.5 * (lo + hi);
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
      }
      radius[std::size_t(k)] = float(kR0 * std::exp(kSigmaR * 0.5 * (lo + hi)));
    }
  }
};

// Cumulative Poisson probabilities for kLambda grains per cell.
struct PoissonTable {
  std::array<float, kMaxGrains> cumulative;
  PoissonTable() {
    double p = std::exp(-double(kLambda)), sum = p;
    for (int k = 0; k < kMaxGrains; ++k) {
      cumulative[std::size_t(k)] = float(sum);
      p *= kLambda / (k + 1);
      sum += p;
    }
  }
};

const RadiusTable& radii() {
  static const RadiusTable table;
  return table;
}

const PoissonTable& poisson() {
  static const PoissonTable table;
  return table;
}

}  // namespace

CellGrains cellGrains(std::int32_t i, std::int32_t j, std::uint32_t seed, int field) {
  const std::uint32_t base = mix(mix(std::uint32_t(i) ^ mix(seed * 4 + std::uint32_t(field))) + std::uint32_t(j));
  CellGrains cell;
  const float u = uniform(mix(base));
  const auto& cumulative = poisson().cumulative;
  int count = 0;
  while (count < kMaxGrains - 1 && u > cumulative[std::size_t(count)]) ++count;
  cell.count = count;
  for (int g = 0; g < count; ++g) {
    const std::uint32_t k = std::uint32_t(1 + 3 * g);
    const std::uint32_t shape = mix(base + k + 2);
    cell.grains[std::size_t(g)] = {float(i) + uniform(mix(base + k)), float(j) + uniform(mix(base + k + 1)),
                                   radii().radius[shape >> 20], (shape & 1) ? 1.0f : -1.0f};
  }
  return cell;
}

float fieldSigma() {
  // Variance of the sum: λ · E[π r²] · ∫(1 - s²)⁴ over the unit disc's radius, which is 1/5.
  static const float sigma = [] {
    double meanArea = 0;
    for (float r : radii().radius) meanArea += M_PI * double(r) * r;
    meanArea /= double(radii().radius.size());
    return float(std::sqrt(kLambda * meanArea / 5.0));
  }();
  return sigma;
}

void texelColour(const float sums[4], bool mono, float rgb[3]) {
  const float inv = 1.0f / fieldSigma();
  const float shared = sums[kMonoField] * inv;
  if (mono) {
    rgb[0] = rgb[1] = rgb[2] = std::clamp(0.5f + kSigmaT * shared, 0.0f, 1.0f);
    return;
  }
  static const float a = std::sqrt(kRho), b = std::sqrt(1 - kRho);
  for (int c = 0; c < 3; ++c) rgb[c] = std::clamp(0.5f + kSigmaT * (a * shared + b * sums[c] * inv), 0.0f, 1.0f);
}

void fillGrainTile(float* out, std::size_t stride, std::int64_t x0, std::int64_t y0, std::int64_t width,
                   std::int64_t height, std::uint32_t seed, bool mono) {
  const int fields = mono ? 1 : 4;
  // Sums per texel and field, accumulated by splatting every grain of every cell whose
  // reach covers the tile once, clipped to the texels whose cell window holds that cell.
  std::vector<float> sums(std::size_t(width * height) * 4, 0.0f);
  for (int f = 0; f < fields; ++f) {
    const int field = mono ? kMonoField : f;
    for (std::int64_t j = y0 - kCellReach; j < y0 + height + kCellReach; ++j)
      for (std::int64_t i = x0 - kCellReach; i < x0 + width + kCellReach; ++i) {
        const CellGrains cell = cellGrains(std::int32_t(i), std::int32_t(j), seed, field);
        if (cell.count == 0) continue;
        const std::int64_t tx0 = std::max(x0, i - kCellReach), tx1 = std::min(x0 + width - 1, i + kCellReach);
        const std::int64_t ty0 = std::max(y0, j - kCellReach), ty1 = std::min(y0 + height - 1, j + kCellReach);
        for (int g = 0; g < cell.count; ++g) {
          const Grain& grain = cell.grains[std::size_t(g)];
          // Texel centres tx + 0.5 closer than r to the grain's centre.
          const std::int64_t gx0 = std::max(tx0, std::int64_t(std::ceil(grain.cx - grain.r - 0.5f)));
          const std::int64_t gx1 = std::min(tx1, std::int64_t(std::floor(grain.cx + grain.r - 0.5f)));
          const std::int64_t gy0 = std::max(ty0, std::int64_t(std::ceil(grain.cy - grain.r - 0.5f)));
          const std::int64_t gy1 = std::min(ty1, std::int64_t(std::floor(grain.cy + grain.r - 0.5f)));
          const float inverseR2 = 1.0f / (grain.r * grain.r);
          for (std::int64_t ty = gy0; ty <= gy1; ++ty) {
            const float dy = float(ty) + 0.5f - grain.cy;
            float* row = &sums[std::size_t((ty - y0) * width) * 4 + std::size_t(field)];
            for (std::int64_t tx = gx0; tx <= gx1; ++tx) {
              const float dx = float(tx) + 0.5f - grain.cx;
              const float d2 = (dx * dx + dy * dy) * inverseR2;
              if (d2 < 1) row[std::size_t(tx - x0) * 4] += grain.sign * (1 - d2) * (1 - d2);
            }
          }
        }
      }
  }
  for (std::int64_t y = 0; y < height; ++y) {
    float* row = out + std::size_t(y) * stride;
    for (std::int64_t x = 0; x < width; ++x) {
      float rgb[3];
      texelColour(&sums[std::size_t((y * width + x) * 4)], mono, rgb);
      row[4 * x] = rgb[0], row[4 * x + 1] = rgb[1], row[4 * x + 2] = rgb[2], row[4 * x + 3] = 1.0f;
    }
  }
}

}  // namespace orvane::grain
