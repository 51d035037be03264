#include <gtest/gtest.h>

#include <cmath>

#include "platform/image/filters/GaussianBlur.h"
#include "tests/platform/image/ImageTestSupport.h"

using namespace image_test;
using img::Rect;

namespace {

double lanczos3(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = M_PI * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// An exact, truncation-free Gaussian of a 1D signal, as the reference for the blurs.
std::vector<double> exactBlur(const std::vector<double>& signal, double sigma) {
  std::vector<double> out(signal.size(), 0);
  const int reach = int(std::ceil(6 * sigma));
  for (std::size_t i = 0; i < signal.size(); ++i) {
    double sum = 0, weights = 0;
    for (int k = -reach; k <= reach; ++k) {
      const double w = std::exp(-double(k * k) / (2 * sigma * sigma));
      weights += w;
      const std::ptrdiff_t j = std::ptrdiff_t(i) + k;
      if (j >= 0 && j < std::ptrdiff_t(signal.size())) sum += w * signal[std::size_t(j)];
    }
    out[i] = sum / weights;
  }
  return out;
}

}  // namespace

TEST(GaussianBlur, ImpulseWeightsExtentAndConservation) {
  const img::Image impulse = floatImage(21, 1, [](int x, int) { return x == 10 ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 0}; });
  // Clamped, so that every row is the same and the vertical pass changes nothing.
  const img::Image blurred = filter("CIGaussianBlur", impulse.clampedToExtent(), {{"inputRadius", 1.0}})->outputImage();
  const float weights[] = {0.004433f, 0.054006f, 0.242036f, 0.399050f, 0.242036f, 0.054006f, 0.004433f};
  const img::Bitmap out = renderFloat(blurred, {7, 0, 7, 1});
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(at(out, k, 0)[3], weights[k], 1e-5) << k;

  EXPECT_EQ(filter("CIGaussianBlur", flat(100, 100, {1, 1, 1, 1}), {{"inputRadius", 10.0}})->outputImage().extent(),
            (Rect{-30, -30, 160, 160}));
  for (double sigma : {1.5, 12.0}) {
    const img::Image dots = floatImage(40, 30, [](int x, int y) {
      return (x * 7 + y * 3) % 11 == 0 ? RGBA{0.9f, 0.5f, 0.1f, 1} : RGBA{0, 0, 0, 0};
    });
    const img::Image b = filter("CIGaussianBlur", dots, {{"inputRadius", sigma}})->outputImage();
    double before = 0, after = 0;
    const img::Bitmap in = renderFloat(dots, dots.extent()), o = renderFloat(b, b.extent());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) before += at(in, x, y)[0];
    for (int y = 0; y < o.height(); ++y)
      for (int x = 0; x < o.width(); ++x) after += at(o, x, y)[0];
    // The convolution keeps every bit; the recursive filter's response reaches past the
    // extent's 3σ margin, and what lies there is cut off.
    EXPECT_NEAR(after / before, 1.0, sigma <= img::filters::kRecursiveBlurSigma ? 1e-5 : 1e-2) << sigma;
  }
}

TEST(GaussianBlur, BothMethodsStayWithinOneLevelOfAnExactGaussian) {
  std::vector<double> signal(400);
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = (i / 37) % 2 ? 0.9 : 0.1 + 0.001 * double(i % 17);
  for (double sigma : {0.8, 2.0, 3.0, 4.0, 10.0, 16.0, 50.0}) {
    const img::Image line = floatImage(400, 1, [&](int x, int) {
      const float v = float(signal[std::size_t(x)]);
      return RGBA{v, v, v, 1};
    });
    // Clamp vertically so the 1D response is the 2D one.
    const img::Image b = filter("CIGaussianBlur", line.clampedToExtent(), {{"inputRadius", sigma}})->outputImage();
    const std::vector<double> want = exactBlur(signal, sigma);
    const img::Bitmap out = renderFloat(b, {0, 0, 400, 1});
    // Away from the ends, where the clamped input differs from the zero-padded reference.
    const int margin = int(std::ceil(6 * sigma));
    double worst = 0;
    for (int x = margin; x < 400 - margin; ++x) worst = std::max(worst, std::fabs(at(out, x, 0)[0] - want[std::size_t(x)]));
    EXPECT_LT(worst, 1.0 / 255) << "sigma " << sigma;
  }
}

// The blur of `image` over `area` by direct convolution with the truncated Gaussian's taps
// (in double): the definition the recursive and the reduced blurs approximate.
std::vector<double> convolvedReference(const img::Image& image, const Rect& area, double sigma) {
  const std::vector<float> taps = img::filters::gaussianTaps(sigma);
  const int reach = img::filters::gaussianReach(sigma);
  const int w = int(area.width), h = int(area.height), W = w + 2 * reach, H = h + 2 * reach;
  const img::Bitmap in = renderFloat(image, {area.x - reach, area.y - reach, double(W), double(H)});
  std::vector<double> rows(std::size_t(W) * h * 4, 0.0), out(std::size_t(w) * h * 4, 0.0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < W; ++x)
      for (int k = 0; k <= 2 * reach; ++k)
        for (int c = 0; c < 4; ++c) rows[(std::size_t(y) * W + x) * 4 + c] += taps[k] * at(in, x, y + k)[c];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k <= 2 * reach; ++k)
        for (int c = 0; c < 4; ++c) out[(std::size_t(y) * w + x) * 4 + c] += taps[k] * rows[(std::size_t(y) * W + x + k) * 4 + c];
  return out;
}

// Wide blurs are computed on a reduced picture: against the Gaussian by its definition,
// on sharp edges, fine patterns, a transparent surround and every tile and band
// boundary, as close as the full-resolution recursive filter is.
TEST(GaussianBlur, TheReducedBlurStaysAsCloseToAGaussianAsTheFullResolutionOne) {
  const img::Image picture = floatImage(233, 151, [](int x, int y) {
    const float a = (x / 23 + y / 17) % 3 == 0 ? 0.0f : 1.0f;
    const float v = ((x * 13 + y * 7) % 29) / 29.0f;
    return RGBA{v * a, (x > 150 ? 0.8f : 0.1f) * a, ((x ^ y) & 1) * a, a};
  });
  for (double sigma : {8.0, 12.0, 37.0}) {
    for (const bool clamped : {false, true}) {
      const img::Image in = clamped ? picture.clampedToExtent() : picture;
      const Rect area{-20, -10, 273, 171};
      const std::vector<double> want = convolvedReference(in, area, sigma);
      const auto worstAgainstReference = [&](const img::engine::NodePtr& blur) {
        const img::Bitmap got = renderFloat(img::Image::fromNode(blur), area);
        double worst = 0;
        for (int y = 0; y < got.height(); ++y)
          for (int x = 0; x < got.width(); ++x)
            for (int c = 0; c < 4; ++c)
              worst = std::max(worst, std::fabs(at(got, x, y)[c] - want[(std::size_t(y) * got.width() + x) * 4 + c]));
        return worst;
      };
      const double reduced = worstAgainstReference(img::filters::gaussianBlurNode(in.node(), sigma));
      const double full = worstAgainstReference(img::filters::fullResolutionBlurNode(in.node(), sigma));
      // Both within one 8-bit level, and the reduction adds next to nothing to the
      // recursive filter's own error.
      EXPECT_LT(reduced, 1.0 / 255) << "sigma " << sigma << (clamped ? ", clamped" : "");
      EXPECT_LT(full, 1.0 / 255) << "sigma " << sigma << (clamped ? ", clamped" : "");
      EXPECT_LT(reduced, full + 0.1 / 255) << "sigma " << sigma << (clamped ? ", clamped" : "");
    }
  }
}

TEST(GaussianBlur, ClampedConstantStaysConstantAndTinySigmaIsIdentity) {
  const img::Image grey = flat(50, 40, {0.3f, 0.3f, 0.3f, 1});
  for (double sigma : {2.0, 25.0}) {
    const img::Image b =
        filter("CIGaussianBlur", grey.clampedToExtent(), {{"inputRadius", sigma}})->outputImage().cropped(grey.extent());
    const img::Bitmap out = renderFloat(b, grey.extent());
    for (int y = 0; y < 40; y += 3)
      for (int x = 0; x < 50; x += 3) EXPECT_NEAR(at(out, x, y)[0], 0.3f, 1e-5) << sigma << " " << x << "," << y;
  }
  auto tiny = filter("CIGaussianBlur", grey, {{"inputRadius", 0.1}});
  EXPECT_EQ(tiny->outputImage().extent(), grey.extent());
}

TEST(UnsharpMask, StepResponse) {
  const img::Image step = floatImage(64, 1, [](int x, int) { return x < 32 ? RGBA{0.2f, 0.2f, 0.2f, 1} : RGBA{0.8f, 0.8f, 0.8f, 1}; });
  const img::Image sharp = filter("CIUnsharpMask", step.clampedToExtent().cropped({-100, -20, 264, 41}),
                                  {{"inputRadius", 2.5}, {"inputIntensity", 0.5}})
                               ->outputImage();
  const img::Bitmap out = renderFloat(sharp, {0, 0, 64, 1});
  // x = 0 is the first bright pixel (grid 32), x = -1 the last dark one.
  struct Case { int x; float want; };
  for (const Case& c : {Case{-1, 0.073951f}, Case{0, 0.926049f}, Case{-3, 0.152956f}, Case{3, 0.823727f}})
    EXPECT_NEAR(at(out, 32 + c.x, 0)[0], c.want, 2e-4) << c.x;
  EXPECT_EQ(filter("CIUnsharpMask", step)->outputImage().extent(), step.extent());
}

TEST(Lanczos, KernelWeightsConstantsAndExtent) {
  EXPECT_NEAR(lanczos3(0.5), 0.607927, 1e-6);
  EXPECT_NEAR(lanczos3(1.5), -0.135095, 1e-6);
  const img::Image grey = flat(1001, 667, {0.4f, 0.4f, 0.4f, 1});
  const img::Image half = filter("CILanczosScaleTransform", grey, {{"inputScale", 0.5}})->outputImage();
  EXPECT_EQ(half.extent(), (Rect{0, 0, 501, 334}));
  const img::Bitmap out = renderFloat(half, {100, 100, 4, 4});
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(at(out, i, i)[0], 0.4f, 1e-5);

  // Downscaling an impulse by 0.5 spreads it with the normalised, stretched kernel.
  const float want[] = {0.44639f, 0.13551f, -0.06664f, -0.03400f, 0.01506f, 0.00369f};
  for (int d = 0; d < 6; ++d) {
    // Output pixel 20 has its centre at input 40.5; put the impulse d + 0.5 away.
    // Opaque, so that negative lobes show in the colour (alpha cannot go below 0).
    const img::Image impulse = floatImage(80, 1, [d](int x, int) { return x == 41 + d ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1}; });
    const img::Image shrunk = filter("CILanczosScaleTransform", impulse.clampedToExtent().cropped({0, -10, 80, 21}),
                                     {{"inputScale", 0.5}})
                                  ->outputImage();
    EXPECT_NEAR(pixel(shrunk, 20, 0)[0], want[d], 2e-5) << "distance " << d + 0.5;
  }
}

TEST(Lanczos, WholeFactorEnlargementAgreesWithAScaleJustOffIt) {
  // A whole factor is taken a phase at a time (a vector of outputs f apart), any other
  // factor output by output; near the edges the taps differ from the interior's.
  const img::Image noise = floatImage(37, 9, [](int x, int y) {
    const float v = float((x * 7919 + y * 104729) % 1000) / 1000.0f;
    return RGBA{v, 1 - v, v * v, 1};
  });
  for (const double f : {2.0, 4.0}) {
    const auto enlarged = [&](double scale) {
      return renderFloat(filter("CILanczosScaleTransform", noise, {{"inputScale", scale}})->outputImage(),
                         {0, 0, 37 * f, 9 * f});
    };
    const img::Bitmap whole = enlarged(f), off = enlarged(f * (1 + 1e-9));
    for (int y = 0; y < 9 * int(f); ++y)
      for (int x = 0; x < 37 * int(f); ++x)
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(at(whole, x, y)[c], at(off, x, y)[c], 1e-5) << "factor " << f << " at " << x << "," << y;
  }
}

TEST(Geometry, CropTransformAndClamp) {
  const img::Image ramp = floatImage(100, 100, [](int x, int y) { return RGBA{x / 100.0f, y / 100.0f, 0, 1}; });
  const img::Image cropped = filter("CICrop", ramp, {{"inputRectangle", img::Vector{10, 20, 30, 40}}})->outputImage();
  EXPECT_EQ(cropped.extent(), (Rect{10, 20, 30, 40}));
  EXPECT_NEAR(pixel(cropped, 10, 20)[1], 0.2f, 1e-6);
  EXPECT_EQ(pixel(cropped, 9, 20)[3], 0.0f);
  EXPECT_TRUE(ramp.cropped({200, 200, 5, 5}).extent().isEmpty());

  const auto transformed = [&](img::AffineTransform t) {
    return filter("CIAffineTransform", floatImage(4, 2, [](int x, int y) { return RGBA{float(x), float(y), 0, 1}; }),
                  {{"inputTransform", t}})
        ->outputImage();
  };
  EXPECT_EQ(transformed(img::AffineTransform::rotation(M_PI / 2)).extent(), (Rect{-2, 0, 2, 4}));
  const img::Image moved = transformed(img::AffineTransform::translation(2, 3));
  EXPECT_EQ(moved.extent(), (Rect{2, 3, 4, 2}));
  EXPECT_EQ(pixel(moved, 5, 4)[0], 3.0f);
  // Rotating a quarter turn moves pixels exactly: (x, y) -> (-y - 1, x).
  const img::Image turned = transformed(img::AffineTransform::rotation(M_PI / 2));
  EXPECT_EQ(pixel(turned, -2, 3)[0], 3.0f);
  EXPECT_EQ(pixel(turned, -2, 3)[1], 1.0f);

  // Scaling a one-pixel step by 2 shows the bilinear ramp at the new centres.
  const img::Image step = floatImage(2, 4, [](int x, int) { return x ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1}; });
  const img::Image doubled = step.transformed(img::AffineTransform::scale(2, 2));
  EXPECT_NEAR(pixel(doubled, 1, 3)[0], 0.25f, 1e-6);
  EXPECT_NEAR(pixel(doubled, 2, 3)[0], 0.75f, 1e-6);

  const img::Image small = floatImage(4, 4, [](int x, int y) { return RGBA{float(x), float(y), 0, 1}; });
  const img::Image clamped = filter("CIAffineClamp", small)->outputImage();
  EXPECT_TRUE(clamped.extent().isInfinite());
  EXPECT_EQ(pixel(clamped, -10, 2), pixel(small, 0, 2));
  EXPECT_EQ(pixel(clamped, 100, 100), pixel(small, 3, 3));
}

TEST(Engine, TilesAndRegionsDoNotChangeTheResult) {
  // A chain with a small and a large blur, rendered whole and in pieces.
  const img::Image source = floatImage(700, 300, [](int x, int y) {
    return RGBA{float((x * 13 + y * 7) % 101) / 100, float((x * y) % 17) / 16, 0.5f, 1};
  });
  const img::Image chain =
      filter("CIGaussianBlur",
             filter("CIUnsharpMask", source, {{"inputRadius", 2.0}, {"inputIntensity", 0.7}})->outputImage(),
             {{"inputRadius", 9.0}})
          ->outputImage();
  const img::Bitmap whole = renderFloat(chain, {0, 0, 700, 300});
  for (const Rect& part : {Rect{0, 0, 37, 300}, Rect{600, 200, 100, 100}, Rect{313, 71, 200, 150}}) {
    const img::Bitmap piece = renderFloat(chain, part);
    for (int y = 0; y < int(part.height); y += 7)
      for (int x = 0; x < int(part.width); x += 5) {
        const RGBA a = at(piece, x, y), b = at(whole, int(part.x) + x, int(part.y) + y);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(a[c], b[c], 2e-3f) << part.x << "," << part.y << " at " << x << "," << y;
      }
  }
}
