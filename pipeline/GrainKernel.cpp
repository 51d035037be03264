#include "pipeline/GrainKernel.h"

#include "pipeline/GrainCells.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::grain {
namespace {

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

const float* poissonCumulative() { return poisson().cumulative.data(); }

const float* radiusTable() { return radii().radius.data(); }

void CellRow::resize(std::size_t n) {
  columns = n;
  count.assign(n + kReadPast, 0);
  for (auto* v : {&cx, &cy, &r, &sign, &inverseR2}) v->resize(n * kMaxGrains + kReadPast);
  large.resize(n * kMaxGrains + kReadPast);
  largeCount = 0;
}

void drawCellRowScalar(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row,
                       std::size_t first) {
  const auto& cumulative = poisson().cumulative;
  if (first == 0) row.largeCount = 0;
  for (std::size_t c = first; c < row.columns; ++c) {
    const std::uint32_t base = mix(columnHashes[c] + std::uint32_t(j));
    const float u = uniform(mix(base));
    int count = 0;
    while (count < kMaxGrains - 1 && u > cumulative[std::size_t(count)]) ++count;
    row.count[c] = count;
    for (int n = 0; n < count; ++n) {
      const std::uint32_t k = std::uint32_t(1 + 3 * n);
      const std::size_t slot = std::size_t(n) * row.columns + c;
      const std::uint32_t shape = mix(base + k + 2);
      const float cx = float(firstColumn + std::int32_t(c)) + uniform(mix(base + k));
      const float cy = float(j) + uniform(mix(base + k + 1));
      const float r = radii().radius[shape >> 20];
      row.cx[slot] = cx, row.cy[slot] = cy, row.r[slot] = r, row.sign[slot] = (shape & 1) ? 1.0f : -1.0f;
      row.inverseR2[slot] = 1.0f / (r * r);
      if (r > kSmallGrainRadius) row.large[row.largeCount++] = std::int32_t(slot);
    }
  }
}

CellGrains cellGrains(std::int32_t i, std::int32_t j, std::uint32_t seed, int field) {
  const std::uint32_t base = mix(columnHash(i, seed, field) + std::uint32_t(j));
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

namespace {

// std::floor and std::ceil for values in int range, by truncation: exact, without a
// library call on the baseline instruction set.
inline std::int64_t floorExact(float v) {
  const auto t = std::int64_t(v);
  return t - (float(t) > v ? 1 : 0);
}
inline std::int64_t ceilExact(float v) {
  const auto t = std::int64_t(v);
  return t + (float(t) < v ? 1 : 0);
}

std::int64_t floorToMultiple(std::int64_t v, std::int64_t m) { return (v >= 0 ? v : v - (m - 1)) / m * m; }
std::int64_t ceilToMultiple(std::int64_t v, std::int64_t m) { return (v + m - 1) / m * m; }

// Planes of sums, one per field, for the texels [x0, x0 + width) x [y0, y0 + height) and
// a margin around them wide enough for every small grain's window of the cells drawn:
// columns from firstColumn - 2 on for the `columns` drawn and 4 more, rows from
// y0 - 2 · kCellReach.
struct SumPlanes {
  std::int64_t left, bottom, pitch, rows;
  std::vector<float> sums;
  SumPlanes(std::int64_t firstColumn, std::int64_t y0, std::int64_t columns, std::int64_t height)
      : left(firstColumn - 2), bottom(y0 - 2 * kCellReach), pitch(columns + kSmallGrainWindow),
        rows(height + 4 * kCellReach), sums(std::size_t(pitch * rows) * 4 + CellRow::kReadPast, 0.0f) {}
  float* at(int field, std::int64_t tx, std::int64_t ty) {
    return &sums[std::size_t(field * pitch * rows + (ty - bottom) * pitch + (tx - left))];
  }
};

// One grain's contribution at the texel (tx, ty), by grainContribution()'s arithmetic in
// the same order, without its branch: outside the disc it is ±0, which leaves a sum as it is.
inline float splatValue(float dx, float dySquared, float inverseR2, float sign) {
  const float q = std::max(0.0f, 1 - (dx * dx + dySquared) * inverseR2);
  return sign * q * q;
}

// The texels of [tx0, tx1] x [ty0, ty1] whose centres lie within the grain in `slot`.
void splatLargeGrain(SumPlanes& planes, int field, const CellRow& row, std::size_t slot, std::int64_t tx0,
                     std::int64_t tx1, std::int64_t ty0, std::int64_t ty1) {
  const float cx = row.cx[slot], cy = row.cy[slot], r = row.r[slot];
  const std::int64_t gx0 = std::max(tx0, ceilExact(cx - r - 0.5f));
  const std::int64_t gx1 = std::min(tx1, floorExact(cx + r - 0.5f));
  const std::int64_t gy0 = std::max(ty0, ceilExact(cy - r - 0.5f));
  const std::int64_t gy1 = std::min(ty1, floorExact(cy + r - 0.5f));
  if (gx0 > gx1 || gy0 > gy1) return;
  splatClippedGrain(planes.at(field, gx0, gy0), std::size_t(planes.pitch), gx0, gx1, gy0, gy1, cx, cy,
                    row.inverseR2[slot], row.sign[slot]);
}

}  // namespace

void splatSmallGrainsScalar(const CellRow& row, std::int32_t firstColumn, std::int32_t j, float* plane,
                            std::size_t pitch) {
  for (std::size_t c = 0; c < row.columns; ++c)
    for (int n = 0; n < row.count[c]; ++n) {
      const std::size_t slot = std::size_t(n) * row.columns + c;
      if (row.r[slot] > kSmallGrainRadius) continue;
      for (int dy = 0; dy < kSmallGrainWindow; ++dy) {
        const float d = float(j - 2 + dy) + 0.5f - row.cy[slot];
        float* p = plane + std::size_t(dy) * pitch + c;
        for (int k = 0; k < kSmallGrainWindow; ++k) {
          const float dx = float(firstColumn + std::int32_t(c) - 2 + k) + 0.5f - row.cx[slot];
          p[k] += splatValue(dx, d * d, row.inverseR2[slot], row.sign[slot]);
        }
      }
    }
}

void fillGrainTile(float* out, std::size_t stride, std::int64_t x0, std::int64_t y0, std::int64_t width,
                   std::int64_t height, std::uint32_t seed, bool mono) {
  // Every grain of every cell whose reach covers the tile is splatted once: small ones over
  // their whole window, into the planes' margin where it leaves the tile; large ones
  // clipped to the texels whose cell window holds their cell. The columns run on to a
  // whole number of vectors from a multiple of kColumnAlignment, so that every tile splits
  // them alike; those outside the tile's reach only touch the margin.
  const std::int64_t firstColumn = floorToMultiple(x0 - kCellReach, kColumnAlignment);
  const std::int64_t columns = ceilToMultiple(x0 + width + kCellReach - firstColumn, kColumnAlignment);
  SumPlanes planes(firstColumn, y0, columns, height);
  std::vector<std::uint32_t> hashes(static_cast<std::size_t>(columns));
  CellRow row;
  row.resize(std::size_t(columns));
  for (int field = mono ? kMonoField : 0; field < 4; ++field) {
    for (std::int64_t c = 0; c < columns; ++c)
      hashes[std::size_t(c)] = columnHash(std::int32_t(firstColumn + c), seed, field);
    for (std::int64_t j = y0 - kCellReach; j < y0 + height + kCellReach; ++j) {
      drawCellRow(hashes.data(), std::int32_t(firstColumn), std::int32_t(j), row);
      splatSmallGrains(row, std::int32_t(firstColumn), std::int32_t(j), planes.at(field, firstColumn - 2, j - 2),
                       std::size_t(planes.pitch));
      const std::int64_t ty0 = std::max(y0, j - kCellReach), ty1 = std::min(y0 + height - 1, j + kCellReach);
      for (std::size_t g = 0; g < row.largeCount; ++g) {
        const auto slot = std::size_t(row.large[g]);
        const std::int64_t i = firstColumn + std::int64_t(slot % row.columns);
        const std::int64_t tx0 = std::max(x0, i - kCellReach), tx1 = std::min(x0 + width - 1, i + kCellReach);
        splatLargeGrain(planes, field, row, slot, tx0, tx1, ty0, ty1);
      }
    }
  }
  for (std::int64_t y = y0; y < y0 + height; ++y) {
    const float* sums[4] = {planes.at(0, x0, y), planes.at(1, x0, y), planes.at(2, x0, y), planes.at(kMonoField, x0, y)};
    texelRow(sums, mono, out + std::size_t(y - y0) * stride, std::size_t(width));
  }
}

void texelRowScalar(const float* const sums[4], bool mono, float* rgba, std::size_t width, std::size_t first) {
  for (std::size_t x = first; x < width; ++x) {
    const float texel[4] = {mono ? 0 : sums[0][x], mono ? 0 : sums[1][x], mono ? 0 : sums[2][x], sums[kMonoField][x]};
    texelColour(texel, mono, rgba + 4 * x);
    rgba[4 * x + 3] = 1.0f;
  }
}

}  // namespace orvane::grain
