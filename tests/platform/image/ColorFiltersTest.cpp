/*
 * Checks colour filters against values worked out from their formulas, and checks the quick routes
 * through them against slower reference routes. A typical test builds a flat or random image, sets
 * inputs on a named filter, renders its lazy output and compares pixels channel by channel. Pixels
 * go in and come out premultiplied, so the expected colours already carry their alpha, while
 * curves and cubes work on the colour divided by it. The random generators have fixed seeds, which
 * makes a failure repeatable as long as the draws keep their order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorCube.h"
#include "platform/image/filters/ToneCurve.h"
#include "platform/image/filters/WhiteBalance.h"
#include "tests/platform/image/ImageTestSupport.h"

using namespace image_test;
using img::Vector;

namespace {

// The tolerance is absolute and applies to alpha as well. EXPECT rather than ASSERT lets a bad
// pixel report its other channels and the loop around it go on.
void expectPixel(const RGBA& got, const RGBA& want, float tolerance, const std::string& what) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << what << " channel " << c;
}

// Feeds one premultiplied colour through a filter as a uniform 4 x 4 image and reads a pixel away
// from the left and bottom edges. The position hardly matters for a point filter, so this is no
// use for filters that depend on place.
RGBA run(const char* name, RGBA input, std::initializer_list<std::pair<const char*, img::Value>> values) {
  return pixel(filter(name, flat(4, 4, input), values)->outputImage(), 1, 1);
}

// Builds a cube table in the order the filter reads it: red varies fastest, then green, then blue,
// with four floats to a cell. Swapping the loops would exchange the axes. The size n must be at
// least 2, because the cell coordinates divide by n - 1 to reach exactly 0 and 1 at the ends.
std::shared_ptr<const std::vector<std::uint8_t>> cubeBytes(int n, const std::function<RGBA(float, float, float)>& cell) {
  std::vector<float> cells;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        const RGBA c = cell(float(r) / (n - 1), float(g) / (n - 1), float(b) / (n - 1));
        cells.insert(cells.end(), c.begin(), c.end());
      }
  // Four bytes to a float make 16 to a cell, so n = 2 gives 8 * 16 = 128 bytes. The floats are
  // copied in the machine's own byte order.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(cells.size() * 4);
  std::memcpy(bytes->data(), cells.data(), bytes->size());
  return bytes;
}

}  // namespace

TEST(ColorFilters, IdentitySettingsLeaveTheImageUnchanged) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0, 1);
  // Colour is multiplied by alpha, so divided by it again it lies in [0, 1]. That matters for the
  // tone curve, which holds colour to that range even at its identity and would change anything
  // outside it. About a fifth of the pixels are fully transparent, where dividing by alpha needs
  // its own case.
  const img::Image source = floatImage(37, 23, [&](int, int) {
    const float a = unit(random) < 0.2f ? 0.0f : unit(random);
    return RGBA{unit(random) * a, unit(random) * a, unit(random) * a, a};
  });
  const char* names[] = {"CIToneCurve",   "CIColorControls", "CIHighlightShadowAdjust", "CITemperatureAndTint",
                         "CIColorMatrix", "CIVignette",      "CIGaussianBlur",          "CIUnsharpMask",
                         "CICrop",        "CIAffineTransform", "CILanczosScaleTransform"};
  // The source goes through the same render as the filtered images, so what the render itself does
  // to the numbers cancels out of the comparison.
  const img::Bitmap reference = renderFloat(source, source.extent());
  for (const char* name : names) {
    auto f = filter(name, source);
    // These three do not start out as identities: the blur, for one, has a default radius of 10.
    // The other names are tried with their defaults alone. A radius of 0.1 has to act as no blur,
    // since even a slight mixing of these random neighbours would exceed 1e-6.
    if (std::string(name) == "CIGaussianBlur") f->setValue("inputRadius", 0.1);
    if (std::string(name) == "CIUnsharpMask") f->setValue("inputIntensity", 0.0);
    if (std::string(name) == "CIVignette") f->setValue("inputIntensity", 0.0);
    const img::Bitmap out = renderFloat(f->outputImage(), source.extent());
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) expectPixel(at(out, x, y), at(reference, x, y), 1e-6f, std::string(name));
  }
  // One white named two ways (a kelvin of 0 stands for 6500 K) is no adaptation at all.
  const auto sameWhite =
      filter("CITemperatureAndTint", source, {{"inputNeutral", Vector{6500, 0}}, {"inputTargetNeutral", Vector{0, 0}}});
  // Comparing nodes is stricter than comparing pixels: the filter has to hand back its input as it
  // is, without adding a step to the graph.
  EXPECT_EQ(sameWhite->outputImage().node(), source.node());
  // An identity cube of any size.
  for (int n : {2, 17}) {
    // Interpolating between cells that hold their own coordinates gives the coordinates back, so
    // the coarsest cube of 2 has to be as exact as one of 17.
    auto f = filter("CIColorCube", source,
                    {{"inputCubeDimension", double(n)},
                     {"inputCubeData", cubeBytes(n, [](float r, float g, float b) { return RGBA{r, g, b, 1}; })}});
    const img::Bitmap out = renderFloat(f->outputImage(), source.extent());
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 37; ++x) expectPixel(at(out, x, y), at(reference, x, y), 1e-6f, "cube");
  }
}

TEST(ColorFilters, ColorControlsValues) {
  struct Case { double s, b, k; RGBA want; };
  // Saturation 0 leaves the luma: 0.2126 * 0.2 + 0.7152 * 0.4 + 0.0722 * 0.6 = 0.37192. Contrast 2
  // scales about 0.5, so 0.2 becomes -0.1 and is not clamped. The last case fixes the order: red
  // goes to 0.28596 by saturation, to 0.17894 by contrast and to 0.22894 by brightness. Adding
  // brightness before contrast would give 0.25394.
  const Case cases[] = {{0, 0, 1, {0.37192f, 0.37192f, 0.37192f, 1}},
                        {1, 0, 2, {-0.1f, 0.3f, 0.7f, 1}},
                        {1, 0.1, 1, {0.3f, 0.5f, 0.7f, 1}},
                        {0.5, 0.05, 1.5, {0.22894f, 0.37894f, 0.52894f, 1}}};
  for (const Case& c : cases)
    expectPixel(run("CIColorControls", {0.2f, 0.4f, 0.6f, 1},
                    {{"inputSaturation", c.s}, {"inputBrightness", c.b}, {"inputContrast", c.k}}),
                c.want, 1e-5f, "controls");
}

TEST(ColorFilters, ToneCurveKnotsSplineAndRange) {
  const auto curve = [](std::array<img::Point, 5> points, bool extrapolate) {
    return img::filters::ToneCurve(points, extrapolate);
  };
  const img::filters::ToneCurve identity = curve({{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}}, false);
  // Without extrapolation an input above 1 is held at the curve's end; with it, the diagonal
  // carries on and 1.5 stays 1.5.
  EXPECT_NEAR(identity.apply(1.5f), 1.0f, 1e-7);
  const img::filters::ToneCurve identityOut = curve({{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}}, true);
  EXPECT_NEAR(identityOut.apply(1.5f), 1.5f, 1e-6);
  const img::filters::ToneCurve s = curve({{{0, 0}, {0.25, 0.2}, {0.5, 0.5}, {0.75, 0.8}, {1, 1}}}, false);
  struct Case { float in, out; };
  // The knots apply to the square root of the colour, and the result is squared: 0.0625 has root
  // 0.25, which the knot sends to 0.2, giving 0.04. The last two inputs have roots midway between
  // knots and pin down a natural cubic spline. At root 0.125 it gives 0.090625, whose square is
  // 0.008213, where straight lines would give 0.1 and 0.01.
  for (const Case& c : {Case{0.0625f, 0.04f}, Case{0.25f, 0.25f}, Case{0.5625f, 0.64f}, Case{0.015625f, 0.008213f},
                        Case{0.140625f, 0.116025f}}) {
    EXPECT_NEAR(s.apply(c.in), c.out, 2e-6) << c.in;
    // The table only approximates the spline, hence a tolerance ten times wider than for the
    // direct evaluation.
    EXPECT_NEAR(s.applyTabulated(c.in), c.out, 2e-5) << c.in;
  }
  // Duplicate x: the later point counts; the filter works on unpremultiplied colour.
  const img::Image half = flat(2, 2, {0.03125f, 0.125f, 0.28125f, 0.5f});
  // Divided by its alpha of 0.5, the pixel is 0.0625, 0.25 and 0.5625, the inputs just tried.
  // Points 0, 2 and 4 are left at their defaults, which lie on the diagonal.
  const RGBA got = pixel(filter("CIToneCurve", half,
                                {{"inputPoint1", Vector{0.25, 0.2}}, {"inputPoint3", Vector{0.75, 0.8}}})
                             ->outputImage(),
                         0, 0);
  expectPixel(got, {0.04f * 0.5f, 0.25f * 0.5f, 0.64f * 0.5f, 0.5f}, 5e-5f, "premultiplied S-curve");

  // At its identity the curve holds colour within [0, 1], as the spline through the
  // diagonal does: the same as the curve with its middle point a hair off the diagonal.
  const img::Image wide = flat(2, 2, {-0.125f, 0.25f, 0.75f, 0.5f});
  // Unpremultiplied, the channels are -0.25, 0.5 and 1.5. Held to [0, 1] they become 0, 0.5 and 1,
  // and alpha halves them again.
  expectPixel(pixel(filter("CIToneCurve", wide)->outputImage(), 0, 0), {0.0f, 0.25f, 0.5f, 0.5f}, 1e-6f, "identity");
  expectPixel(pixel(filter("CIToneCurve", wide, {{"inputPoint2", Vector{0.5, 0.5 + 1e-9}}})->outputImage(), 0, 0),
              {0.0f, 0.25f, 0.5f, 0.5f}, 1e-5f, "spline on the diagonal");
}

// The one-pass curve through linear light against the three filters it stands for, on
// premultiplied colour inside and outside [0, 1], transparent pixels, near-black values
// (where a table in the colour itself would err) and a row longer than a vector.
TEST(ColorFilters, ToneCurveInLinearLightIsTheThreeFiltersInOnePass) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-0.2f, 1.2f), unit(0, 1);
  // 257 is one more than a multiple of 4, 8 and 16, so a row does not divide evenly into vectors
  // of those widths.
  const int w = 257, h = 3;
  std::vector<RGBA> pixels(std::size_t(w * h));
  for (RGBA& p : pixels) {
    // Alpha is either zero or at least 0.2. Smaller values would magnify rounding when colour is
    // divided by alpha and blur the comparison.
    const float a = unit(random) < 0.1f ? 0.0f : 0.2f + 0.8f * unit(random);
    const bool dark = unit(random) < 0.3f;
    for (int c = 0; c < 3; ++c) p[std::size_t(c)] = (dark ? 0.002f * unit(random) : value(random)) * a;
    p[3] = a;
  }
  const img::Image in = floatImage(w, h, [&](int x, int y) { return pixels[std::size_t(y * w + x)]; });
  using Points = std::initializer_list<std::pair<const char*, img::Value>>;
  // The first set lifts black to 0.12, so the curve does not pass through the origin; the second
  // is an S-shaped contrast curve with fixed ends.
  for (const Points& points : {Points{{"inputPoint0", Vector{0, 0.12}}, {"inputPoint1", Vector{0.25, 0.3}}},
                               Points{{"inputPoint1", Vector{0.25, 0.18}}, {"inputPoint3", Vector{0.75, 0.85}}}}) {
    const auto curve = filter("CIToneCurve", in, points);
    // The filter object supplies the curve's points, and the image argument is what the curve is
    // applied to. An empty image means that no one-pass form is available, so the result has to be
    // tested before it is used.
    const img::Image once = img::filters::toneCurveInLinearLight(*curve, in);
    ASSERT_TRUE(once);
    // The long way round: decode sRGB to linear light, apply the curve there, then encode again.
    // Both routes start from the same input and end in the same encoding, so they can be compared
    // directly.
    const auto linear = filter("CISRGBToneCurveToLinear", in, {});
    const auto curved = filter("CIToneCurve", linear->outputImage(), points);
    const img::Image apart = filter("CILinearToSRGBToneCurve", curved->outputImage(), {})->outputImage();
    const img::Bitmap got = renderFloat(once, {0, 0, double(w), double(h)});
    const img::Bitmap want = renderFloat(apart, {0, 0, double(w), double(h)});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) expectPixel(at(got, x, y), at(want, x, y), 3e-5f, "pixel " + std::to_string(x));
  }
  // An extrapolating curve gets an empty image instead of an approximation, and a caller has to be
  // ready for that.
  const auto extrapolating = filter("CIToneCurve", in, {{"inputExtrapolate", 1.0}});
  EXPECT_FALSE(img::filters::toneCurveInLinearLight(*extrapolating, in));
}

// A curve after a cube is folded into the cube's table. At the lattice's own colours the
// fold is the two passes exactly; between them it may differ by the curve's bend over a
// cell, which for a contrasty film-like cube of the films' 64 points and a fade stays
// well below an 8-bit step.
// An extrapolating cube is not folded: colour beyond [0, 1] keeps the two passes' result.
TEST(ColorFilters, ToneCurveAfterACubeIsFoldedIntoIt) {
  const int n = 64, w = 131, h = 9;
  // Red and blue mix in another channel, so the table cannot be replaced by three separate curves.
  // The weights sum to 1, which keeps the argument of the contrast polynomial, and so its result,
  // within [0, 1].
  const auto film = cubeBytes(n, [](float r, float g, float b) {
    const auto s = [](float v) { return v * v * (3 - 2 * v); };  // contrast
    return RGBA{s(0.8f * r + 0.2f * g), s(g), s(0.9f * b + 0.1f * r), 1};
  });
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0, 1), wide(-0.3f, 1.3f);
  // Levels are multiples of 1/63, the very coordinates the 64 cells were built at, so a lookup
  // lands on a cell and interpolation adds no error. With 131 columns, red runs through its 64
  // levels twice.
  const auto onLattice = [&](int x, int y) {
    const auto level = [](int i) { return float(i % n) / float(n - 1); };
    return RGBA{level(x), level(x / n + y), level(x * 7 + y * 3), 1};
  };
  std::vector<RGBA> pixels(std::size_t(w * h));
  for (RGBA& p : pixels) {
    const float a = unit(random) < 0.1f ? 0.0f : 0.3f + 0.7f * unit(random);
    p = {unit(random) * a, unit(random) * a, unit(random) * a, a};
  }
  const auto anywhere = [&](int x, int y) { return pixels[std::size_t(y * w + x)]; };
  // Red and green stray outside [0, 1] on both sides. Blue stays inside, at most (130 + 8) / 140.
  const auto beyond = [&](int x, int y) { return RGBA{wide(random), wide(random), float(x + y) / (w + h), 1}; };
  const img::Vector fade{0, 0.12};
  struct Case {
    const char* what;
    std::function<RGBA(int, int)> colours;
    double extrapolate;
    float tolerance;
  };
  // The tolerance follows what folding can cost: rounding on the lattice, a quarter of an 8-bit
  // step between cells, and next to nothing where no folding may take place.
  for (const Case& c : {Case{"lattice colours", onLattice, 0, 1e-5f}, Case{"any colour", anywhere, 0, 0.25f / 255},
                        Case{"extrapolating cube", beyond, 1, 1e-6f}}) {
    const img::Image in = floatImage(w, h, c.colours);
    const auto cube = filter("CIColorCube", in,
                             {{"inputCubeDimension", double(n)}, {"inputCubeData", film}, {"inputExtrapolate", c.extrapolate}});
    const auto curve = filter("CIToneCurve", cube->outputImage(), {{"inputPoint0", fade}});
    // The cube's output is passed on as a live graph, so the function can see that a cube comes
    // before the curve and fold the two.
    const img::Image folded = img::filters::toneCurveInLinearLight(*curve, cube->outputImage());
    ASSERT_TRUE(folded);
    // Rendering to a bitmap first cuts the cube out of the graph. The curve then finds plain
    // pixels with nothing to fold into, which gives the two-pass reference. The bitmap holds
    // floats, so values beyond [0, 1] survive for the extrapolating case.
    const img::Image looked = img::Image::fromBitmap(renderFloat(cube->outputImage(), {0, 0, double(w), double(h)}));
    const img::Image apart = img::filters::toneCurveInLinearLight(*curve, looked);
    const img::Bitmap got = renderFloat(folded, {0, 0, double(w), double(h)});
    const img::Bitmap want = renderFloat(apart, {0, 0, double(w), double(h)});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        expectPixel(at(got, x, y), at(want, x, y), c.tolerance, std::string(c.what) + " at " + std::to_string(x));
  }
}

TEST(ColorFilters, HighlightShadowValues) {
  struct Case { double s, h; float in, out; };
  // 0.25 is the pivot: it comes out unchanged whether both amounts are 1 or 0. Darker input
  // answers to the shadow amount, lifted by 1 and lowered by -1, while a highlight amount of 0
  // pulls 0.81 down to about 0.58.
  const Case cases[] = {{1, 1, 0.01f, 0.057709f}, {1, 1, 0.04f, 0.087151f}, {1, 1, 0.25f, 0.25f},
                        {0, 0, 0.81f, 0.583348f}, {0, 0, 0.25f, 0.25f},     {-1, 1, 0.01f, 0.000141f}};
  for (const Case& c : cases) {
    const RGBA got = run("CIHighlightShadowAdjust", {c.in, c.in, c.in, 1},
                         {{"inputShadowAmount", c.s}, {"inputHighlightAmount", c.h}});
    // The tolerance is 0.2% of the expected value, but never below 2e-4; the two meet at an output
    // of 0.1.
    EXPECT_NEAR(got[0], c.out, std::max(2e-4f, c.out * 2e-3f)) << c.s << " " << c.h << " " << c.in;
  }
  // Colour is kept: all channels scale by one gain.
  const RGBA got = run("CIHighlightShadowAdjust", {0.02f, 0.01f, 0.005f, 1}, {{"inputShadowAmount", 1.0}});
  // Input channels stand in the ratio 4 : 2 : 1. Lifting them one by one by their own brightness
  // would squeeze these ratios and shift the hue.
  EXPECT_NEAR(got[0] / got[1], 2.0f, 1e-4);
  EXPECT_NEAR(got[1] / got[2], 2.0f, 1e-4);
}

TEST(ColorFilters, WhiteBalanceConversionsAndMatrix) {
  struct Forward { double t, tint, x, y; };
  // A tint of 0 lies on the black-body line. A positive tint mainly raises y and a negative one
  // lowers it, with a small opposite move in x.
  for (const Forward& f : {Forward{6500, 0, 0.31353, 0.32353}, Forward{5000, 0, 0.34510, 0.35162},
                           Forward{2856, 0, 0.44755, 0.40744}, Forward{6500, 10, 0.31274, 0.32919},
                           Forward{6500, -10, 0.31430, 0.31800}}) {
    const auto c = img::filters::chromaticityOf({f.t, f.tint});
    EXPECT_NEAR(c.x, f.x, 2e-5) << f.t << "/" << f.tint;
    EXPECT_NEAR(c.y, f.y, 2e-5) << f.t << "/" << f.tint;
  }
  struct Inverse { double x, y, t, tint; };
  // The first two are the daylight whites D65 and D50, which lie beside the black-body line and so
  // come back with a tint near 10. The third, illuminant A, is itself a black body and has none.
  for (const Inverse& i : {Inverse{0.31271, 0.32902, 6503.0, 9.79}, Inverse{0.34567, 0.35850, 5001.8, 9.60},
                           Inverse{0.44757, 0.40745, 2855.8, 0.0}}) {
    const auto tt = img::filters::temperatureTintOf({i.x, i.y});
    EXPECT_NEAR(tt.temperature, i.t, 1.0) << i.x;
    EXPECT_NEAR(tt.tint, i.tint, 0.1) << i.x;
  }
  // The two conversions have to undo each other away from the line too, hence a tint other than
  // zero.
  const auto round = img::filters::temperatureTintOf(img::filters::chromaticityOf({3200, 15}));
  EXPECT_NEAR(round.temperature, 3200, 0.5);
  EXPECT_NEAR(round.tint, 15, 0.05);

  struct Case { double t, tint; RGBA white; };
  // The neutral names the light to be corrected. Naming a warm 4000 K as neutral cools the
  // picture, so white gains blue and loses red; 9000 K does the reverse, and a tint of 50 takes
  // green away. White may exceed 1, as blue does at 1.8612, because nothing is clamped.
  for (const Case& c : {Case{4000, 0, {0.6457f, 1.0528f, 1.8612f, 1}}, Case{9000, 0, {1.1396f, 0.9882f, 0.7641f, 1}},
                        Case{6500, 50, {1.2204f, 0.9192f, 1.2068f, 1}}})
    expectPixel(run("CITemperatureAndTint", {1, 1, 1, 1}, {{"inputNeutral", Vector{c.t, c.tint}}}), c.white, 2e-3f,
                "white under " + std::to_string(c.t));
}

TEST(ColorFilters, ColorMatrixInvertAndCurves) {
  // Red becomes 0.5 * 0.2 + 0.5 * 0.4 + 0.1 = 0.4, while the rows left unset pass green and blue
  // through.
  expectPixel(run("CIColorMatrix", {0.2f, 0.4f, 0.6f, 1},
                  {{"inputRVector", Vector{0.5, 0.5, 0, 0}}, {"inputBiasVector", Vector{0.1, 0, 0, 0}}}),
              {0.4f, 0.4f, 0.6f, 1}, 1e-6f, "matrix with bias");
  // The matrix acts on unpremultiplied colour. Halving alpha therefore halves the stored colour
  // too, though the colour itself has not changed.
  expectPixel(run("CIColorMatrix", {0.2f, 0.4f, 0.6f, 1}, {{"inputAVector", Vector{0, 0, 0, 0.5}}}),
              {0.1f, 0.2f, 0.3f, 0.5f}, 1e-6f, "alpha row");
  expectPixel(run("CIColorMatrix", {0.2f, 0.4f, 0.6f, 1}, {{"inputAVector", Vector{0, 0, 0, 3}}}),
              {0.2f, 0.4f, 0.6f, 1}, 1e-6f, "alpha clamped");
  // Premultiplied inversion is alpha minus the channel, 0.5 - 0.1 = 0.4. A transparent pixel thus
  // has to stay exactly zero and not turn white.
  expectPixel(run("CIColorInvert", {0.1f, 0.2f, 0.3f, 0.5f}, {}), {0.4f, 0.3f, 0.2f, 0.5f}, 1e-6f, "invert");
  expectPixel(run("CIColorInvert", {0, 0, 0, 0}, {}), {0, 0, 0, 0}, 0, "invert transparent");

  struct Curve { const char* name; float in, out; };
  // The curves continue above 1 and are mirrored for negative input, so -0.5 gives the negative of
  // what 0.5 gives. An input of 0.001 falls on the straight part near black: 0.001 * 12.92 =
  // 0.01292.
  for (const Curve& c : {Curve{"CISRGBToneCurveToLinear", 0.5f, 0.214041f}, Curve{"CISRGBToneCurveToLinear", 1.5f, 2.537155f},
                         Curve{"CISRGBToneCurveToLinear", -0.5f, -0.214041f}, Curve{"CILinearToSRGBToneCurve", 0.18f, 0.461356f},
                         Curve{"CILinearToSRGBToneCurve", 0.001f, 0.01292f}, Curve{"CILinearToSRGBToneCurve", 2.0f, 1.353256f},
                         Curve{"CILinearToSRGBToneCurve", -0.25f, -0.537099f}})
    EXPECT_NEAR(run(c.name, {c.in, c.in, c.in, 1}, {})[0], c.out, 2e-6) << c.name << " " << c.in;
  for (float v = -2; v <= 2; v += 0.01f) EXPECT_NEAR(img::linearToSrgb(img::srgbToLinear(v)), v, 1e-6);
}

TEST(ColorFilters, BlendModes) {
  struct Case { const char* name; RGBA source, backdrop; float want; };
  // Overlay chooses its formula by the backdrop: 2 * 0.6 * 0.3 = 0.36 below one half, 1 - 2 * 0.4
  // * 0.2 = 0.84 above. At source alpha 0.5 the uncovered half of the backdrop is added to the
  // blend, so multiply gives 0.3 * 0.2 + 0.5 * 0.2 = 0.16.
  const Case cases[] = {
      {"CIMultiplyBlendMode", {0.6f, 0.6f, 0.6f, 1}, {0.3f, 0.3f, 0.3f, 1}, 0.18f},
      {"CIScreenBlendMode", {0.6f, 0.6f, 0.6f, 1}, {0.3f, 0.3f, 0.3f, 1}, 0.72f},
      {"CIDarkenBlendMode", {0.6f, 0.6f, 0.6f, 1}, {0.3f, 0.3f, 0.3f, 1}, 0.3f},
      {"CIOverlayBlendMode", {0.6f, 0.6f, 0.6f, 1}, {0.3f, 0.3f, 0.3f, 1}, 0.36f},
      {"CIOverlayBlendMode", {0.6f, 0.6f, 0.6f, 1}, {0.8f, 0.8f, 0.8f, 1}, 0.84f},
      {"CIMultiplyBlendMode", {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, 0.16f},
      {"CIScreenBlendMode", {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, 0.44f},
      {"CIDarkenBlendMode", {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, 0.2f},
      {"CIOverlayBlendMode", {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, 0.22f},
      {"CISourceOverCompositing", {0.3f, 0.3f, 0.3f, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, 0.4f},
  };
  for (const Case& c : cases) {
    const RGBA got = run(c.name, c.source, {{"inputBackgroundImage", flat(4, 4, c.backdrop)}});
    EXPECT_NEAR(got[0], c.want, 1e-6) << c.name;
    EXPECT_NEAR(got[3], 1.0f, 1e-6) << c.name;
    // A transparent source leaves the backdrop as it is.
    expectPixel(run(c.name, {0, 0, 0, 0}, {{"inputBackgroundImage", flat(4, 4, c.backdrop)}}), c.backdrop, 1e-6f,
                c.name);
  }
  // The extent is the union; where one input is missing the other shows.
  auto f = filter("CIScreenBlendMode", flat(2, 2, {0.5f, 0.5f, 0.5f, 1}),
                  {{"inputBackgroundImage", flat(4, 1, {0.2f, 0.2f, 0.2f, 1})}});
  // The source is 2 x 2 and the backdrop 4 x 1. Pixel (3, 0) lies in the backdrop only and (1, 1)
  // in the source only, as the backdrop has a single row.
  EXPECT_EQ(f->outputImage().extent(), (img::Rect{0, 0, 4, 2}));
  expectPixel(pixel(f->outputImage(), 3, 0), {0.2f, 0.2f, 0.2f, 1}, 1e-6f, "backdrop only");
  expectPixel(pixel(f->outputImage(), 1, 1), {0.5f, 0.5f, 0.5f, 1}, 1e-6f, "source only");
}

TEST(ColorFilters, ColorCubeValuesAndErrors) {
  const auto invert = cubeBytes(2, [](float r, float g, float b) { return RGBA{1 - r, 1 - g, 1 - b, 1}; });
  const auto cube = [&](RGBA in, std::shared_ptr<const std::vector<std::uint8_t>> data, int n = 2) {
    return run("CIColorCube", in, {{"inputCubeDimension", double(n)}, {"inputCubeData", data}});
  };
  expectPixel(cube({0.25f, 0.5f, 0.75f, 1}, invert), {0.75f, 0.5f, 0.25f, 1}, 1e-6f, "inversion");
  // The lookup uses colour divided by alpha: 0.125 / 0.5 = 0.25 is inverted to 0.75 and multiplied
  // back to 0.375.
  expectPixel(cube({0.125f, 0.25f, 0.375f, 0.5f}, invert), {0.375f, 0.25f, 0.125f, 0.5f}, 1e-6f, "premultiplied");
  const auto corner = cubeBytes(2, [](float r, float g, float b) {
    return r == 1 && g == 1 && b == 1 ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 0};
  });
  // With only the white corner set, the middle of the cell gets its trilinear weight, 0.5 * 0.5 *
  // 0.5 = 0.125. Tetrahedral interpolation would run along the grey diagonal and give 0.5.
  EXPECT_NEAR(cube({0.5f, 0.5f, 0.5f, 1}, corner)[0], 0.125f, 1e-6) << "trilinear, not tetrahedral";
  expectPixel(cube({1.2f, 0.5f, -0.1f, 1}, invert), cube({1.0f, 0.5f, 0.0f, 1}, invert), 1e-6f, "clamped");

  // A cube of 3 needs 27 cells of 16 bytes, 432 in all, but the data holds 128. The mismatch shows
  // when the output is asked for, as an empty image with the reason in lastError, and not when the
  // inputs are set.
  auto wrong = filter("CIColorCube", flat(2, 2, {0, 0, 0, 1}), {{"inputCubeDimension", 3.0}, {"inputCubeData", invert}});
  EXPECT_FALSE(wrong->outputImage());
  EXPECT_NE(wrong->lastError().find("dimension 3 needs 432"), std::string::npos) << wrong->lastError();
  // A fractional dimension is refused rather than rounded. The filter is not spoilt by a failure:
  // once the dimension fits the data, the same object works.
  wrong->setValue("inputCubeDimension", 2.5);
  EXPECT_FALSE(wrong->outputImage());
  wrong->setValue("inputCubeDimension", 2.0);
  EXPECT_TRUE(wrong->outputImage());
}

TEST(ColorFilters, CubeFastPathMatchesTheScalarReference) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-0.2f, 1.2f), unit(0, 1);
  const int n = 33;
  // The cells are not linear in their coordinates and their alpha is random, so a mixed-up
  // neighbour or weight shows in the result.
  const auto bytes = cubeBytes(n, [&](float r, float g, float b) { return RGBA{r * g, std::sqrt(b), 1 - r, unit(random)}; });
  std::string error;
  const auto c = img::filters::makeCube(n, *bytes, &error);
  ASSERT_TRUE(c) << error;
  // 10007 is a prime, so whatever the block size, some pixels are left over at the end for the
  // fast path to deal with.
  std::vector<float> pixels(4 * 10007);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const float a = unit(random) < 0.1f ? 0.0f : unit(random);
    for (int k = 0; k < 3; ++k) pixels[i + k] = value(random) * a;
    pixels[i + 3] = a;
  }
  std::vector<float> reference = pixels;
  img::filters::cubeLookupScalar(*c, reference.data(), reference.size() / 4, false);
  // Each vector width packs pixels into its blocks in its own way: every target is checked.
  onEveryTarget([&] {
    // The lookup overwrites its pixels, so each target starts from a fresh copy of the input.
    std::vector<float> fast = pixels;
    img::filters::cubeLookup(*c, fast.data(), fast.size() / 4, false);
    for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_NEAR(fast[i], reference[i], 1e-5f) << "float " << i;
  });
}

// The darkening against its model, 1 - I·d^k with half the corner strength at
// d = 1 - radius / 2, for radii on both sides of the fast path's switch (a power of 1).
TEST(ColorFilters, VignetteFollowsItsModelAtEveryRadius) {
  const img::Image grey = flat(301, 201, {0.5f, 0.5f, 0.5f, 1});
  for (const double radius : {0.1, 0.3, 0.55, 0.7, 1.2, 1.95}) {
    const img::Image v = filter("CIVignette", grey, {{"inputIntensity", 0.9}, {"inputRadius", radius}})->outputImage();
    const img::Bitmap out = renderFloat(v, grey.extent());
    // Solves d^k = 1/2 for k at d = 1 - radius / 2. Radius 1.2 gives d = 0.4 and k = 0.76, and
    // radius 1 would give exactly 1. At 1.95 the distance 0.025 is raised to 0.05, which keeps k
    // from falling further.
    const double k = std::log(0.5) / std::log(std::clamp(1 - radius / 2, 0.05, 0.95));
    for (int y = 0; y < 201; y += 5)
      for (int x = 0; x < 301; x += 7) {
        // Distance runs from the picture's middle to the pixel's centre, hence the added 0.5, in
        // units of half the diagonal, so the very corner is at 1.
        const double d = std::hypot(x + 0.5 - 150.5, y + 0.5 - 100.5) / (std::hypot(301, 201) / 2);
        ASSERT_NEAR(at(out, x, y)[0], 0.5 * (1 - 0.9 * std::pow(d, k)), 1.2e-4) << radius << " at " << x << ", " << y;
      }
  }
}

TEST(ColorFilters, VignetteLeavesTheCentreAndDarkensSmoothlyTowardsTheCorners) {
  const img::Image grey = flat(301, 201, {0.5f, 0.5f, 0.5f, 1});
  const img::Image v =
      filter("CIVignette", grey, {{"inputIntensity", 1.0}, {"inputRadius", 0.3}})->outputImage();
  const img::Bitmap out = renderFloat(v, grey.extent());
  EXPECT_NEAR(at(out, 150, 100)[0], 0.5f, 1e-6);
  // Along the diagonal, darker and darker, without steps.
  float previous = 0.5f;
  // Two rows up go with three columns across, which follows the diagonal of a 301 x 201 picture
  // and ends on its last pixel, (300, 200).
  for (int i = 0; i <= 100; ++i) {
    const float now = at(out, 150 + i * 3 / 2, 100 + i)[0];
    EXPECT_LE(now, previous + 1e-6f) << i;
    EXPECT_LT(previous - now, 0.05f) << i;
    previous = now;
  }
  EXPECT_LT(at(out, 300, 200)[0], 0.02f);           // corners close to black at full strength
  // That point is at about 0.3 of the half diagonal. With radius 0.3 the power is about 4.3, so
  // the darkening there is below 1%.
  EXPECT_GT(at(out, 150 + 45, 100 + 30)[0], 0.49f);  // the middle third is left alone
  // A negative intensity adds light instead: near the corner, 0.5 * (1 + 0.5 * 0.98) is about
  // 0.746.
  expectPixel(pixel(filter("CIVignette", grey, {{"inputIntensity", -0.5}, {"inputRadius", 0.3}})->outputImage(), 0, 0),
              {0.74f, 0.74f, 0.74f, 1}, 0.02f, "negative brightens");
}
