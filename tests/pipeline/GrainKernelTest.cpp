// The grain texture against the measurable properties of real-looking grain: centred
// on mid-grey, the intended spread, a grain-like (not white-noise) spectrum, isotropic,
// unrelated between seeds, and the fast path equal to a per-texel gather.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

#include "pipeline/GrainCells.h"
#include "pipeline/GrainKernel.h"

using namespace orvane::grain;

namespace {

// The texture by its definition: each texel gathers the grains of the cells around it.
std::vector<float> gatherReference(int x0, int y0, int width, int height, std::uint32_t seed, bool mono) {
  // Slow but simple: every texel visits each cell within kCellReach, so nothing depends on the
  // order in which tiles or rows are filled.
  std::vector<float> out(std::size_t(width * height) * 4);
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) {
      float sums[4] = {0, 0, 0, 0};
      // A colour texel sums all four fields. Mono starts at kMonoField and leaves the sums below
      // it at zero.
      for (int field = mono ? kMonoField : 0; field < 4; ++field)
        for (int j = y - kCellReach; j <= y + kCellReach; ++j)
          for (int i = x - kCellReach; i <= x + kCellReach; ++i) {
            // A cell's grains depend only on its position, seed and field, so neighbouring texels
            // that visit the same cell see the same grains. That is what makes a grain continuous
            // across texels.
            const CellGrains cell = cellGrains(i, j, seed, field);
            for (int g = 0; g < cell.count; ++g)
              sums[field] += grainContribution(cell.grains[std::size_t(g)], float(x) + 0.5f, float(y) + 0.5f);
          }
      float rgb[3];
      texelColour(sums, mono, rgb);
      // Positions in the buffer count from the tile's own corner. With x0 -7, y0 13 and width 40,
      // texel (-7, 14) starts at float 1 * 40 * 4 = 160.
      float* p = &out[std::size_t(((y - y0) * width + (x - x0)) * 4)];
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 1;
    }
  return out;
}

std::vector<float> texture(int size, std::uint32_t seed, bool mono, int x0 = 0, int y0 = 0) {
  std::vector<float> out(std::size_t(size * size) * 4);
  // The second argument is the row pitch in floats, not in bytes or texels.
  fillGrainTile(out.data(), std::size_t(size) * 4, x0, y0, size, size, seed, mono);
  return out;
}

std::vector<double> channel(const std::vector<float>& rgba, int c) {
  std::vector<double> v(rgba.size() / 4);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = rgba[4 * i + std::size_t(c)];
  return v;
}

double mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }

// The k-th central moment, divided by the number of values: 2 gives the variance, while 3 and 4
// feed the skewness and kurtosis.
double moment(const std::vector<double>& v, int k) {
  const double m = mean(v);
  double s = 0;
  for (double x : v) s += std::pow(x - m, k);
  return s / double(v.size());
}

// Pearson correlation, from -1 to 1. b must be at least as long as a, and neither may be constant,
// or the division becomes 0 / 0.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const double ma = mean(a), mb = mean(b);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// Power spectrum of a square field (separable DFT; the sizes here are small).
std::vector<double> powerSpectrum(const std::vector<double>& field, int n) {
  const double m = mean(field);
  std::vector<std::complex<double>> data(field.size());
  // The mean is removed first; otherwise the mid-grey level would put a huge value into the
  // zero-frequency bin.
  for (std::size_t i = 0; i < field.size(); ++i) data[i] = field[i] - m;
  auto twiddle = std::vector<std::complex<double>>(std::size_t(n));
  // One turn of the unit circle in n steps. The factors repeat after n, so k * i can be looked up
  // modulo n, without computing a sine and cosine for each term.
  for (int k = 0; k < n; ++k) twiddle[std::size_t(k)] = std::polar(1.0, -2 * M_PI * k / n);
  // Transforms one line in place. A step of 1 walks along a row and a step of n down a column. The
  // line is copied out first because the results overwrite it.
  const auto transform = [&](std::size_t start, std::size_t step) {
    auto in = std::vector<std::complex<double>>(std::size_t(n));
    auto out = std::vector<std::complex<double>>(std::size_t(n));
    for (int i = 0; i < n; ++i) in[std::size_t(i)] = data[start + std::size_t(i) * step];
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) out[std::size_t(k)] += in[std::size_t(i)] * twiddle[std::size_t((k * i) % n)];
    for (int i = 0; i < n; ++i) data[start + std::size_t(i) * step] = out[std::size_t(i)];
  };
  for (int row = 0; row < n; ++row) transform(std::size_t(row * n), 1);
  // The columns must work on the finished row results; together the two passes make the full
  // two-dimensional transform. For n = 256 they take 2 * 256 * 256 * 256, about 34 million
  // products.
  for (int col = 0; col < n; ++col) transform(std::size_t(col), std::size_t(n));
  std::vector<double> power(field.size());
  for (std::size_t i = 0; i < power.size(); ++i) power[i] = std::norm(data[i]);
  return power;
}

}  // namespace

TEST(GrainKernel, TheFastPathIsTheDefinition) {
  for (const bool mono : {false, true}) {
    // The tile starts at column -7 and crosses zero, so negative cell positions are covered, and
    // its unequal sides would expose swapped width and height.
    const auto reference = gatherReference(-7, 13, 40, 24, 77, mono);
    std::vector<float> fast(reference.size());
    fillGrainTile(fast.data(), 40 * 4, -7, 13, 40, 24, 77, mono);
    for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_NEAR(fast[i], reference[i], 1e-6f) << i;
  }
  // Tiles meet without seams: one 64 x 64 tile equals its four quarters.
  const auto whole = texture(64, 9, false);
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx) {
      // The quarter at (1, 1) starts at texel 32 * 64 + 32 = 2080 of the whole. The comparison is
      // exact, since even a tiny difference along an edge would mean that the result depends on
      // the tiling.
      const auto quarter = texture(32, 9, false, qx * 32, qy * 32);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(quarter[std::size_t((y * 32 + x) * 4 + c)],
                      whole[std::size_t(((qy * 32 + y) * 64 + qx * 32 + x) * 4 + c)]);
    }
}

// The vector splat of a drawn row against its plain reference, on the texels whose sums
// it completes, for rows starting at a negative and a positive column.
TEST(GrainKernel, TheRowSplatIsItsScalarReference) {
  for (const std::int32_t firstColumn : {-21, 40}) {
    const std::int32_t columns = 48, j = 6;
    std::vector<std::uint32_t> hashes(static_cast<std::size_t>(columns));
    for (std::int32_t c = 0; c < columns; ++c) hashes[std::size_t(c)] = columnHash(firstColumn + c, 31, 1);
    CellRow row;
    row.resize(std::size_t(columns));
    // Both splats get the same row, drawn once by the scalar code, so a difference can only come
    // from the splatting.
    drawCellRowScalar(hashes.data(), firstColumn, j, row);
    // The extra width gives the last columns room to spread to the right without running into the
    // next row.
    const std::size_t pitch = std::size_t(columns) + kSmallGrainWindow;
    // Starting at 0.25 and not at zero shows that a splat adds to what is already there and does
    // not overwrite it.
    std::vector<float> fast(pitch * kSmallGrainWindow, 0.25f), reference = fast;
    splatSmallGrains(row, firstColumn, j, fast.data(), pitch);
    splatSmallGrainsScalar(row, firstColumn, j, reference.data(), pitch);
    // The first three texels and those from columns onward are left out, because cells outside
    // this row would also add to them.
    for (std::size_t y = 0; y < kSmallGrainWindow; ++y)
      for (std::size_t x = 3; x < std::size_t(columns); ++x)
        ASSERT_NEAR(fast[y * pitch + x], reference[y * pitch + x], 1e-6f) << firstColumn << ": " << x << ", " << y;
  }
}

TEST(GrainKernel, StatisticsOfFilmLikeGrain) {
  const auto colour = texture(512, 101, false);
  const auto red = channel(colour, 0), green = channel(colour, 1);
  EXPECT_NEAR(mean(red), 0.5, 0.004);
  const double sd = std::sqrt(moment(red, 2));
  // The spread may differ from the intended one by 8 percent of its value.
  EXPECT_NEAR(sd, kSigmaT, 0.08 * kSigmaT);
  EXPECT_LT(std::abs(moment(red, 3) / std::pow(sd, 3)), 0.2) << "skewness";
  const double kurtosis = moment(red, 4) / std::pow(sd, 4);
  // A normal distribution has a kurtosis of 3, so the limits allow somewhat heavier tails but not
  // a flat or strongly peaked distribution.
  EXPECT_GT(kurtosis, 2.8);
  EXPECT_LT(kurtosis, 5.0);
  const double clipped = double(std::count_if(red.begin(), red.end(), [](double v) { return v <= 0 || v >= 1; }));
  // At most 262 of the 262144 texels may sit at pure black or white.
  EXPECT_LT(clipped / double(red.size()), 0.001);
  EXPECT_NEAR(correlation(red, green), kRho, 0.05) << "colour channels share most of their grain";

  // Neighbours are related (grains span texels), unlike white noise.
  std::vector<double> left, right;
  // Stopping one short of the row's end keeps the last texel from being paired with the first of
  // the next row.
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x + 1 < 512; ++x) left.push_back(red[std::size_t(y * 512 + x)]), right.push_back(red[std::size_t(y * 512 + x + 1)]);
  const double lag1 = correlation(left, right);
  EXPECT_GT(lag1, 0.15);
  EXPECT_LT(lag1, 0.45);

  const auto mono = texture(512, 101, true);
  // Red, green and blue must be exactly equal, as any difference would tint the grain.
  for (std::size_t i = 0; i < mono.size(); i += 4) {
    ASSERT_EQ(mono[i], mono[i + 1]);
    ASSERT_EQ(mono[i], mono[i + 2]);
  }
  EXPECT_EQ(texture(64, 33, false), texture(64, 33, false)) << "a pure function of the seed";
}

TEST(GrainKernel, SeedsGiveUnrelatedPatterns) {
  for (std::uint32_t seed : {1u, 128u, 254u}) {
    // Neighbouring seeds are compared because a weak mixing of the seed would show there first.
    const auto a = channel(texture(256, seed, true), 0), b = channel(texture(256, seed + 1, true), 0);
    EXPECT_LT(std::abs(correlation(a, b)), 0.03) << seed;
    double worst = 0;  // nor shifted copies of each other
    // Tries 25 offsets of up to 8 texels. The 8-texel border keeps every shifted position inside
    // the tile: 8 - 8 = 0 and 247 + 8 = 255. The limit is looser than above because the worst of
    // many results is taken.
    for (int dy = -8; dy <= 8; dy += 4)
      for (int dx = -8; dx <= 8; dx += 4) {
        std::vector<double> sa, sb;
        for (int y = 8; y < 248; ++y)
          for (int x = 8; x < 248; ++x)
            sa.push_back(a[std::size_t(y * 256 + x)]), sb.push_back(b[std::size_t((y + dy) * 256 + x + dx)]);
        worst = std::max(worst, std::abs(correlation(sa, sb)));
      }
    EXPECT_LT(worst, 0.05) << seed;
  }
}

TEST(GrainKernel, SpectrumFallsLikeGrainAndIsIsotropic) {
  constexpr int n = 256;
  const auto power = powerSpectrum(channel(texture(n, 42, true), 0), n);
  double high = 0, low = 0, axes = 0, diagonals = 0;
  int highCount = 0, lowCount = 0;
  for (int ky = 0; ky < n; ++ky)
    for (int kx = 0; kx < n; ++kx) {
      // Bins above n / 2 stand for negative frequencies: 200 becomes (200 - 256) / 256, about
      // -0.219. The units are cycles per texel, so 0.5 is the finest detail along an axis.
      const double fx = (kx <= n / 2 ? kx : kx - n) / double(n), fy = (ky <= n / 2 ? ky : ky - n) / double(n);
      const double f = std::hypot(fx, fy);
      const double p = power[std::size_t(ky * n + kx)];
      // Bins are counted along with the power because the high ring holds many more of them than
      // the low one. The lower bound of 0.03 keeps out the zero-frequency bin.
      if (f >= 0.375 && f <= 0.5) high += p, ++highCount;
      if (f >= 0.03 && f <= 0.125) low += p, ++lowCount;
      if (f < 0.15 || f > 0.45) continue;
      // The absolute values fold all directions into one quadrant, and fmod turns exactly 90 into
      // 0, which is an axis as well.
      const double angle = std::fmod(std::atan2(std::abs(fy), std::abs(fx)) * 180 / M_PI, 90.0);
      // The axis sectors, 0 to 10 and 80 to 90, and the diagonal one, 35 to 55, each span 20
      // degrees in all, so their sums can be compared without counting bins.
      if (angle <= 10 || angle >= 80) axes += p;
      if (std::abs(angle - 45) <= 10) diagonals += p;
    }
  const double ratio = (high / highCount) / (low / lowCount);
  EXPECT_GT(ratio, 0.1) << "white noise would be about 1";
  EXPECT_LT(ratio, 0.6);
  EXPECT_NEAR(axes / diagonals, 1.0, 0.1) << "no preferred direction";
}
