/*
 * Checks a lens effect that smears the three colour channels by different amounts towards a
 * centre. The filter tests render a float picture through applyLens and compare single pixels with
 * a plain scalar reference or with values known in advance. Bitmap rows run top-down while the
 * engine counts y upwards, so bufferOf and pixel both flip rows and have to stay in step. The last
 * test leaves the filter out and holds the fast row function against the scalar one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pipeline/LensFilter.h"
#include "pipeline/LensKernel.h"
#include "platform/image/Context.h"
#include "platform/image/engine/Buffer.h"
#include "platform/image/engine/Nodes.h"

using namespace orvane;

namespace {

// Red varies only with x, green only with y and blue along diagonals, so swapped axes or channels
// change the result. At x = 5 red is 35 % 31 = 4, over 30.
img::Bitmap pattern(int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBAf);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = reinterpret_cast<float*>(b.row(y)) + 4 * x;
      p[0] = float((x * 7) % 31) / 30, p[1] = float((y * 5) % 17) / 16, p[2] = float((x + y) % 11) / 10, p[3] = 1;
    }
  return b;
}

img::engine::Buffer bufferOf(const img::Bitmap& b, double originX, double originY) {
  img::engine::Buffer buffer({std::int64_t(originX), std::int64_t(originY), b.width(), b.height()});
  // Bitmap rows run top-down; the engine's y axis runs upwards.
  for (int y = 0; y < b.height(); ++y) {
    const float* src = reinterpret_cast<const float*>(b.row(b.height() - 1 - y));
    std::copy(src, src + 4 * b.width(), buffer.row(std::int64_t(originY) + y));
  }
  return buffer;
}

// The kernel as written: per channel, n bilinear samples along the line towards the
// centre, transparent black outside the picture.
std::array<float, 4> reference(const img::engine::Buffer& picture, double w, double h, double px, double py,
                               double c, double f, double b) {
  const int n = int(c);
  const double nx = (px / w - 0.5) * 2, ny = (py / h - 0.5) * 2;
  // Zero within f of the centre, then rising linearly to 1 at the middle of an edge; with f = 0.1
  // a distance of 0.55 gives 0.5. Corners lie at about 1.41 and need the clamp.
  const double strength = std::clamp((std::hypot(nx, ny) - f) / (1 - f), 0.0, 1.0);
  // px and py are not taken relative to the picture's origin: the centre stays at (w / 2, h / 2),
  // so a 96 x 64 picture at (40, 25) still smears towards (48, 32).
  double ux = (px - w / 2) / w, uy = (py - h / 2) / h;
  const double len = std::hypot(ux, uy);
  // At the exact centre the length is 0 and the division would give NaN.
  ux = len > 0 ? ux / len : 0, uy = len > 0 ? uy / len : 0;
  const double vx = ux * strength * b, vy = uy * strength * b;
  std::array<float, 4> out{0, 0, 0, 1};
  const double starts[3] = {1.0, 1.5, 2.0};
  for (int ch = 0; ch < 3; ++ch) {
    // Red starts one smear length in, green 1.5 and blue 2, and each then walks almost one length
    // further, which spreads the colours apart. With 15 samples red covers 1 to 1 + 14 / 15
    // lengths.
    double ox = -vx * starts[ch], oy = -vy * starts[ch], sum = 0;
    for (int k = 0; k < n; ++k) {
      float rgba[4];
      img::engine::sampleBilinear(picture, px + ox, py + oy, rgba);
      sum += rgba[ch];
      ox -= vx / c, oy -= vy / c;
    }
    out[std::size_t(ch)] = float(sum / n);
  }
  return out;
}

// Falloff and sample count keep their defaults, 0.1 and 15, which the reference call has to
// repeat. Rendering to floats avoids 8-bit rounding, whose error of up to 0.002 would exceed the
// tolerances.
img::Bitmap applyLens(const img::Image& picture, double blur) {
  TransverseChromaticAberration filter;
  filter.setValue("inputImage", picture);
  filter.setValue("inputBlur", blur);
  const img::Image out = filter.outputImage();
  img::ContextOptions options;
  return *img::Context(options).render(out, out.extent(), img::PixelFormat::RGBAf);
}

// The pointer refers into b and is valid only while b lives.
const float* pixel(const img::Bitmap& b, int x, int yFromBottom) {
  return reinterpret_cast<const float*>(b.row(b.height() - 1 - yFromBottom)) + 4 * x;
}

}  // namespace

TEST(Lens, FollowsTheKernelAsWrittenAlsoForPicturesAwayFromTheOrigin) {
  const img::Bitmap source = pattern(96, 64);
  for (const auto& [ox, oy] : {std::pair{0.0, 0.0}, std::pair{40.0, 25.0}}) {
    const img::Image picture = img::Image::fromBitmap(source).transformed(img::AffineTransform::translation(ox, oy));
    const img::Bitmap out = applyLens(picture, 12);
    const img::engine::Buffer buffer = bufferOf(source, ox, oy);
    for (int y = 0; y < 64; y += 3)
      for (int x = 0; x < 96; x += 5) {
        const auto expected = reference(buffer, 96, 64, ox + x + 0.5, oy + y + 0.5, 15, 0.1, 12);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(pixel(out, x, y)[c], expected[std::size_t(c)], 2e-4) << x << "," << y;
      }
  }
}

TEST(Lens, IdentitiesAndEdges) {
  const img::Bitmap source = pattern(80, 60);
  const img::Image picture = img::Image::fromBitmap(source);
  // No blur: every sample is the pixel itself.
  const img::Bitmap still = applyLens(picture, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_NEAR(pixel(still, x, y)[c], pixel(source, x, y)[c], 1e-6);
  // Inside the falloff radius nothing moves, whatever the blur.
  const img::Bitmap blurred = applyLens(picture, 30);
  // Pixel (40, 30) has its middle at (40.5, 30.5), about 0.02 from the centre in normalised units
  // and so below the falloff of 0.1.
  EXPECT_EQ(std::vector<float>(pixel(blurred, 40, 30), pixel(blurred, 40, 30) + 4),
            std::vector<float>(pixel(source, 40, 30), pixel(source, 40, 30) + 4));
  EXPECT_NE(pixel(blurred, 79, 30)[0], pixel(source, 79, 30)[0]) << "the edge smears";
  // A flat picture stays flat where all samples land inside it; near the centre of an
  // edge they do, so the edge keeps its value.
  const img::Image flat = img::Image::constantColor(0.6f, 0.6f, 0.6f, 1).cropped({0, 0, 200, 100});
  const img::Bitmap flatOut = applyLens(flat, 10);
  EXPECT_NEAR(pixel(flatOut, 199, 50)[2], 0.6f, 1e-5);
  EXPECT_NEAR(pixel(flatOut, 0, 0)[0], 0.6f, 1e-5) << "corners pull samples inward, still inside";
}

TEST(Lens, MadeByNameWithItsDisplayNames) {
  EXPECT_FALSE(CustomFiltersVendor::filterWithName("TransverseChromatic"));
  CustomFiltersVendor::registerFilters();
  const auto filter = img::Filter::make("TransverseChromaticAberration");
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->attributes().displayName, "Transverse Chromatic Aberration");
  EXPECT_EQ(filter->attributes().parameterDisplayNames.at("inputBlur"), "Blur");
  EXPECT_EQ(filter->attributes().parameterDisplayNames.at("inputFalloff"), "Falloff");
  EXPECT_EQ(filter->attributes().parameterDisplayNames.at("inputSamples"), "Samples");
  EXPECT_EQ(std::get<double>(filter->value("inputBlur")), 10);
  EXPECT_EQ(std::get<double>(filter->value("inputFalloff")), 0.1);
  EXPECT_EQ(std::get<double>(filter->value("inputSamples")), 15);
  EXPECT_FALSE(filter->outputImage()) << "no picture";
}

TEST(LensKernel, FastPathMatchesTheScalarKernel) {
  // Planes of a picture of 203 x 157 whose rows are offset in the source: the fast path
  // reads windows for gentle smears, gathers for wide ones and hands edge groups to the
  // scalar function; all must agree with it.
  const std::int64_t w = 203, h = 157;
  std::vector<float> planes[3];
  for (int c = 0; c < 3; ++c) {
    planes[c].resize(std::size_t(w * h));
    for (std::int64_t i = 0; i < w * h; ++i) planes[c][std::size_t(i)] = float((i * (c + 3)) % 101) / 100;
  }
  // The picture covers x from -20 to 182 and y from 10 to 166, while the parameters below put the
  // centre at (81.5, 63.5), so negative coordinates are read too.
  const lens::Source source{{planes[0].data(), planes[1].data(), planes[2].data()}, std::size_t(w), -20, 10, w, h};
  // A blur of 150 starts blue up to 300 pixels away, past the far side of the picture, so samples
  // outside it are covered as well.
  for (const float blur : {0.0f, 3.0f, 25.0f, 150.0f}) {
    const lens::Parameters k{float(w) - 40, float(h) - 30, 15, 0.1f, blur};
    for (std::int64_t y = 10; y < 10 + h; y += 7) {
      std::vector<float> fast(std::size_t(w) * 4), scalar(std::size_t(w) * 4);
      lens::motionBlurRow(source, -20, y, std::size_t(w), k, fast.data());
      lens::motionBlurRowScalar(source, -20, y, std::size_t(w), k, scalar.data());
      for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_NEAR(fast[i], scalar[i], 2e-5) << "blur " << blur << " row " << y << " at " << i;
    }
  }
}
