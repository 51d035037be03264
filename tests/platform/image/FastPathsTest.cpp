// Every SIMD kernel against its plain reference, over random rows long enough to use
// whole vectors and a ragged end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/image/engine/PixelConversionFast.h"
#include "platform/image/filters/BlendKernels.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/GaussianBlur.h"
#include "platform/image/filters/ToneCurve.h"
#include "platform/image/filters/WeightedRows.h"
#include "tests/platform/image/ImageTestSupport.h"

using namespace img::filters;
using image_test::onEveryTarget;

namespace {

constexpr std::size_t kPixels = 1003;

// Premultiplied pixels with some transparent ones, colour a little outside [0, 1].
std::vector<float> randomPixels(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> colour(-0.1f, 1.2f), unit(0, 1);
  std::vector<float> p(4 * kPixels);
  for (std::size_t i = 0; i < kPixels; ++i) {
    const float a = unit(random) < 0.1f ? 0.0f : unit(random);
    for (int c = 0; c < 3; ++c) p[4 * i + c] = colour(random) * a;
    p[4 * i + 3] = a;
  }
  return p;
}

void expectSame(const std::vector<float>& fast, const std::vector<float>& reference, const char* what) {
  ASSERT_EQ(fast.size(), reference.size());
  for (std::size_t i = 0; i < fast.size(); ++i)
    ASSERT_NEAR(fast[i], reference[i], 2e-5f * std::max(1.0f, std::fabs(reference[i]))) << what << " at float " << i;
}

template <class Fast, class Scalar>
void compareRowKernels(const char* what, Fast fast, Scalar scalar, unsigned seed = 1) {
  std::vector<float> a = randomPixels(seed), b = a;
  fast(a.data(), kPixels);
  scalar(b.data(), kPixels);
  expectSame(a, b, what);
}

}  // namespace

TEST(FastPaths, ColourKernelsMatchTheirReferences) {
  compareRowKernels(
      "controls", [](float* p, std::size_t n) { colorControlsRow(p, n, 1.3f, 0.05f, 1.2f); },
      [](float* p, std::size_t n) { colorControlsRowScalar(p, n, 1.3f, 0.05f, 1.2f); });
  const float m[20] = {0.9f, 0.1f, 0, 0, 0.02f, 0, 1.1f, 0, 0, 0, 0.1f, 0, 0.8f, 0, -0.01f, 0, 0, 0, 0.7f, 0.1f};
  compareRowKernels("matrix", [&](float* p, std::size_t n) { colorMatrixRow(p, n, m); },
                    [&](float* p, std::size_t n) { colorMatrixRowScalar(p, n, m); });
  EXPECT_FALSE(scalesAlphaOnly(m));
  const float m3[9] = {0.88f, -0.19f, -0.04f, 0.01f, 1.06f, -0.02f, 0.02f, 0.07f, 1.77f};
  compareRowKernels("matrix3", [&](float* p, std::size_t n) { matrix3Row(p, n, m3); },
                    [&](float* p, std::size_t n) { matrix3RowScalar(p, n, m3); });
  // A fade-like curve that lifts black, and the S-curve.
  for (const auto& points : {std::array<img::Point, 5>{{{0, 0.1}, {0.25, 0.3}, {0.5, 0.5}, {0.75, 0.7}, {1, 0.9}}},
                             std::array<img::Point, 5>{{{0, 0}, {0.25, 0.2}, {0.5, 0.5}, {0.75, 0.8}, {1, 1}}}}) {
    const SplineSegments s = ToneCurve(points, false).segments();
    compareRowKernels("tone curve", [&](float* p, std::size_t n) { toneCurveRow(p, n, s); },
                      [&](float* p, std::size_t n) { toneCurveRowScalar(p, n, s); });
  }
  compareRowKernels("clamp to alpha", clampToAlphaRow, clampToAlphaRowScalar);
  // The sRGB decoding curve, with colour outside [0, 1] taking the exact curve.
  const TransferCurve decode = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
  std::vector<float> curve(16385);
  for (std::size_t i = 0; i < curve.size(); ++i) curve[i] = decode(float(i) / 16384);
  compareRowKernels("transfer curve", [&](float* p, std::size_t n) { transferCurveRow(p, n, curve.data(), 16384, decode); },
                    [&](float* p, std::size_t n) { transferCurveRowScalar(p, n, curve.data(), 16384, decode); });
  {  // the common case, every colour within [0, 1], takes the table in whole vectors
    std::vector<float> a = randomPixels(3);
    for (std::size_t i = 0; i < a.size(); i += 4)
      for (int c = 0; c < 3; ++c) a[i + c] = std::clamp(a[i + c], 0.0f, a[i + 3]);
    std::vector<float> b = a;
    transferCurveRow(a.data(), kPixels, curve.data(), 16384, decode);
    transferCurveRowScalar(b.data(), kPixels, curve.data(), 16384, decode);
    expectSame(a, b, "transfer curve within [0, 1]");
  }
}

// Kernels whose lanes move within the vector: the curve's pieces are picked by lane
// permutes in one, two or four vectors depending on the vector width, the alpha scale
// spreads each pixel's alpha over its block, and a table's neighbouring entries, gathered
// as pairs, are separated again. Every target this machine runs is checked.
TEST(FastPaths, LaneMovingKernelsMatchTheirReferencesOnEveryTarget) {
  const CubicPieces pieces = CubicPieces::through([](double u) { return 0.1 + 0.8 * std::pow(u, 1.7); });
  std::vector<float> table(4097);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = std::pow(float(i) / 4096, 2.3f);
  // The vignette spreads each pixel's gain over its lanes. The row passes through the
  // centre (d = 0) and beyond the corners' distance (d > 1).
  const VignetteGeometry g{487.5, 12.5, 1 / 450.0};
  const CubicPieces darkening = CubicPieces::through([](double u) { return std::pow(u, 2.13); });
  onEveryTarget([&] {
    for (const auto& [power, curve] : {std::pair{2.13f, &darkening}, {0.115f, nullptr}, {6.7f, nullptr}})
      compareRowKernels("vignette", [&](float* p, std::size_t n) { vignetteRow(p, n, 7, 12, g, 0.8f, power, curve); },
                        [&](float* p, std::size_t n) { vignetteRowScalar(p, n, 7, 12, g, 0.8f, power, curve); });
    compareRowKernels("luminance gain", [&](float* p, std::size_t n) { luminanceGainRow(p, n, table.data(), 4096, 3.5f); },
                      [&](float* p, std::size_t n) { luminanceGainRowScalar(p, n, table.data(), 4096, 3.5f); });
    compareRowKernels("perceptual curve", [&](float* p, std::size_t n) { perceptualCurveRow(p, n, pieces); },
                      [&](float* p, std::size_t n) { perceptualCurveRowScalar(p, n, pieces); });
    // The alpha-only matrices that grain and dust use take their own pass.
    for (const float s : {0.4f, 1.0f, 0.0f}) {
      const float alpha[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, s, 0};
      ASSERT_TRUE(scalesAlphaOnly(alpha));
      compareRowKernels("alpha scale", [&](float* p, std::size_t n) { alphaScaleRow(p, n, s); },
                        [&](float* p, std::size_t n) { colorMatrixRowScalar(p, n, alpha); });
    }
  });
}

// The blends spread each pixel's alphas over its lanes: on every target.
TEST(FastPaths, BlendKernelsMatchTheirReferencesOnEveryTarget) {
  using Row = void (*)(float*, const float*, std::size_t);
  const std::pair<Row, Row> pairs[] = {{screenRow, screenRowScalar},     {multiplyRow, multiplyRowScalar},
                                       {darkenRow, darkenRowScalar},     {overlayRow, overlayRowScalar},
                                       {sourceOverRow, sourceOverRowScalar}};
  const std::vector<float> foreground = randomPixels(7);
  onEveryTarget([&] {
    for (const auto& [fast, scalar] : pairs) {
      std::vector<float> a = randomPixels(8), b = a;
      fast(a.data(), foreground.data(), kPixels);
      scalar(b.data(), foreground.data(), kPixels);
      expectSame(a, b, "blend");
    }
  });
}

TEST(FastPaths, PixelConversionsMatchTheirReferences) {
  std::mt19937 random(5);
  std::vector<std::uint8_t> bytes(4 * kPixels);
  for (auto& b : bytes) b = std::uint8_t(random());
  // Both keep pixels interleaved, a vector's width of bytes or floats at a time: every
  // width is checked.
  onEveryTarget([&] {
    for (bool bgra : {false, true}) {
      std::vector<float> fast(4 * kPixels), reference(4 * kPixels);
      img::engine::decodeDeviceRow8(bytes.data(), kPixels, bgra, fast.data());
      img::engine::decodeDeviceRow8Scalar(bytes.data(), kPixels, bgra, reference.data());
      expectSame(fast, reference, "decode");
      std::vector<float> pixels = randomPixels(9);
      pixels[3] = 1.5f;  // alpha above 1
      std::vector<std::uint8_t> a(4 * kPixels), b(4 * kPixels);
      img::engine::encodeDeviceRow8(pixels.data(), kPixels, bgra, a.data());
      img::engine::encodeDeviceRow8Scalar(pixels.data(), kPixels, bgra, b.data());
      for (std::size_t i = 0; i < a.size(); ++i) ASSERT_LE(std::abs(int(a[i]) - int(b[i])), 1) << "encode byte " << i;
    }
  });
}

TEST(FastPaths, WeightedRowsMatchTheirReference) {
  const std::vector<float> a = randomPixels(21), b = randomPixels(22), c = randomPixels(23);
  const float* rows[] = {a.data(), b.data(), c.data()};
  const float weights[] = {-0.1f, 0.7f, 0.4f};
  for (std::size_t taps : {1, 3}) {
    std::vector<float> fast(a.size() - 3), reference(a.size() - 3);  // a count that leaves a tail
    img::filters::weightedRows(rows, weights, taps, fast.data(), fast.size());
    img::filters::weightedRowsScalar(rows, weights, taps, reference.data(), reference.size());
    expectSame(fast, reference, "weighted rows");
  }
  const float seven[] = {-0.02f, 0.1f, 0.9f, -0.2f, 0.1f, -0.08f, 0.2f};
  for (std::size_t taps : {4, 7})
    for (std::size_t stride : {1, 3, 8}) {  // every vector width's groups and a tail
      const std::size_t count = 37;
      std::vector<float> fast(count * stride * 4, 0.5f), reference = fast;
      img::filters::stridedTapsAcross(b.data(), seven, taps, count, fast.data(), stride);
      img::filters::stridedTapsAcrossScalar(b.data(), seven, taps, count, reference.data(), stride);
      expectSame(fast, reference, "strided taps across");
    }
  // Taps of their own per output: counts of 6 and 7, one of 1, and runs that overlap.
  const float six[] = {-0.02f, 0.1f, 0.45f, 0.45f, 0.1f, -0.08f, 0.0f};
  const std::vector<img::filters::TapRun> runs = {{0, 6, six}, {1, 7, six}, {1, 1, six + 2}, {5, 6, six}, {9, 7, six}};
  std::vector<float> fast(runs.size() * 4), reference(fast.size());
  img::filters::tapsAcross(b.data(), runs.data(), runs.size(), fast.data());
  img::filters::tapsAcrossScalar(b.data(), runs.data(), runs.size(), reference.data());
  expectSame(fast, reference, "taps across");
}

TEST(FastPaths, BlurKernelsMatchTheirReferences) {
  // Convolution of a row (with its reach on both sides) and of a column.
  const std::vector<float> taps = gaussianTaps(2.2);
  const int reach = gaussianReach(2.2);
  std::vector<float> line = randomPixels(3);
  std::vector<float> fast(line.size() - 8 * reach), reference(fast.size());
  convolveLineFast(line.data() + 4 * reach, fast.data(), fast.size(), 4, taps.data(), reach);
  convolveLine(line.data() + 4 * reach, reference.data(), reference.size(), 4, taps.data(), reach);
  expectSame(fast, reference, "convolution");

  // The unsharp mask's combination, written over its input as the filter does.
  std::vector<float> sharpened = line, sharpenedReference = line;
  const std::vector<float> blurred = randomPixels(5);
  unsharpLineFast(sharpened.data(), sharpened.data(), blurred.data(), line.size(), 0.7f);
  unsharpLine(sharpenedReference.data(), sharpenedReference.data(), blurred.data(), line.size(), 0.7f);
  expectSame(sharpened, sharpenedReference, "unsharp combination");

  // The recursive filter along a row, and down four columns at a time.
  const RecursiveGaussian g(14.0);
  std::vector<double> scratch;
  std::vector<float> row = randomPixels(4), rowReference = row;
  recursiveRowFast(row.data(), kPixels, g, scratch);
  recursiveLine(rowReference.data(), kPixels, 4, g, scratch);
  expectSame(row, rowReference, "recursive row");

  // 300 rows of 6 pixels: columns 0-3 by the fast path, each compared with the reference.
  const std::size_t rows = 300, width = 6, stride = 4 * width;
  std::vector<float> image(stride * rows);
  std::mt19937 random(6);
  for (float& v : image) v = std::uniform_real_distribution<float>(0, 1)(random);
  std::vector<float> columns = image, columnsReference = image;
  recursiveColumnsFast(columns.data(), rows, stride, g, scratch);
  for (std::size_t x = 0; x < 4; ++x) recursiveLine(columnsReference.data() + 4 * x, rows, stride, g, scratch);
  for (std::size_t y = 0; y < rows; ++y)
    for (std::size_t i = 0; i < 16; ++i)
      ASSERT_NEAR(columns[y * stride + i], columnsReference[y * stride + i], 1e-5f) << y << "," << i;
}
