#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/image/ColourDifference.h"
#include "platform/image/Context.h"
#include "platform/image/io/ImageFile.h"
#include "platform/raw/RawDecoder.h"
#include "platform/raw/RawLens.h"
#include "platform/raw/RawNoise.h"
#include "platform/raw/RawRendering.h"
#include "tests/support/DngWriter.h"
#include "tests/support/TestMedia.h"

using namespace raw;

namespace {

// A synthetic camera whose native space is linear sRGB: XYZ -> camera is XYZ -> sRGB.
const Matrix3 kSrgbCamera = {{{3.240970, -1.537383, -0.498611}, {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}}};

std::vector<std::uint8_t> flatMosaic(int width, int height, std::uint16_t value) {
  std::vector<std::uint8_t> bytes(std::size_t(width * height) * 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) bytes[i] = std::uint8_t(value & 0xFF), bytes[i + 1] = std::uint8_t(value >> 8);
  return bytes;
}

// A mosaic (RGGB) from the value of each site: value(x, y, colour 0 red, 1 green, 2 blue).
template <typename Value>
std::vector<std::uint8_t> mosaic(int width, int height, Value value) {
  std::vector<std::uint8_t> bytes(std::size_t(width * height) * 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int colour = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
      const double v = std::clamp(value(x, y, colour), 0.0, 1.0);
      const auto sample = std::uint16_t(std::lround(v * 65535));
      const std::size_t i = 2 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
      bytes[i] = std::uint8_t(sample & 0xFF), bytes[i + 1] = std::uint8_t(sample >> 8);
    }
  return bytes;
}

img::Bitmap linearPixels(const img::Image& image) {
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  linear.outputColorSpace = img::ColorSpace::LinearSRGB;
  const auto b = img::Context(linear).render(image, image.extent(), img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  return b ? *b : img::Bitmap();
}

const float* pixel(const img::Bitmap& b, int x, int y) { return reinterpret_cast<const float*>(b.row(y)) + 4 * x; }

float centre(const img::Image& image) {
  const img::Bitmap b = linearPixels(image);
  return pixel(b, b.width() / 2, b.height() / 2)[1];
}

// The standard deviation of green over the rectangle's pixels.
double spread(const img::Bitmap& b, int x0, int y0, int x1, int y1) {
  double sum = 0, sum2 = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const double v = pixel(b, x, y)[1];
      sum += v, sum2 += v * v, ++n;
    }
  return std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
}

}  // namespace

TEST(RawWhiteBalance, TemperatureTintAndMultipliersAgreeWithTheDngConvention) {
  const auto neutral = neutralOfMultipliers(kSrgbCamera, {1, 1, 1});
  EXPECT_NEAR(neutral.temperature, 6503.7, 0.5);
  EXPECT_NEAR(neutral.tint, 9.8, 0.1);
  struct Case {
    double temperature, tint;
    Multipliers expected;
  };
  const Case cases[] = {{5000, 0, {0.79157, 1, 1.26012}},
                        {3200, 0, {0.51841, 1, 2.64943}},
                        {6500, 0, {0.94186, 1, 0.94948}},
                        {6500, 20, {1.06493, 1, 1.05737}}};
  for (const Case& c : cases) {
    const Multipliers m = multipliersForNeutral(kSrgbCamera, {c.temperature, c.tint});
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[std::size_t(i)], c.expected[std::size_t(i)], 2e-5) << c.temperature;
    const auto back = neutralOfMultipliers(kSrgbCamera, m);
    EXPECT_NEAR(back.temperature, c.temperature, c.temperature * 1e-4);
    EXPECT_NEAR(back.tint, c.tint, 0.02);
  }
  const auto warm = neutralOfMultipliers(kSrgbCamera, {2, 1, 1.5});
  EXPECT_NEAR(warm.temperature, 6955.7, 0.5);
  EXPECT_NEAR(warm.tint, 99.5, 0.1);
}

TEST(RawWhiteBalance, ExposureAndBias) {
  EXPECT_FLOAT_EQ(exposureAndBias(0.25f, 2, 0), 0.5f);
  EXPECT_NEAR(exposureAndBias(0.5f, 1, 100), 0.4f / 0.9f, 1e-6) << "a black point at a tenth of white";
  EXPECT_EQ(exposureAndBias(0.01f, 1, 100), 0) << "below the toe";
  EXPECT_NEAR(exposureAndBias(0.0f, 1, -50), 0.05f / 1.05f, 1e-6) << "a lifted black";
  // The toe meets the straight part without a jump.
  const float black = 0.1f, radius = 0.05f;
  EXPECT_NEAR(exposureAndBias(black + radius - 1e-4f, 1, 100), exposureAndBias(black + radius + 1e-4f, 1, 100), 1e-3);
}

TEST(RawDecoder, DevelopsAMosaicWithBalanceExposureBiasAndScale) {
  std::string error;
  const auto camera = decodeBayer(flatMosaic(64, 48, 32768), 64, 48, &error);
  ASSERT_TRUE(camera) << error;
  EXPECT_EQ(camera->cameraRgb.width(), 64);
  RawDecoderFilter decoder(camera);
  EXPECT_NEAR(decoder.asShotNeutral().temperature, 6503.7, 0.5) << "unity multipliers: the D65 white";
  const double asShot = std::get<double>(decoder.value("inputNeutralTemperature"));
  EXPECT_NEAR(asShot, 6503.7, 0.5) << "the decoder starts at the as-shot balance";
  // Exposure and bias act on the scene light, before the base tone curve.
  EXPECT_NEAR(centre(decoder.outputImage()), baseTone(0.5), 0.01f);
  decoder.setValue("inputEV", -1.0);
  EXPECT_NEAR(centre(decoder.outputImage()), baseTone(0.25), 0.01f);
  decoder.setValue("inputEV", 0.0);
  decoder.setValue("inputBias", 100.0);
  EXPECT_NEAR(centre(decoder.outputImage()), baseTone(0.4 / 0.9), 0.01f);
  decoder.setValue("inputScaleFactor", 0.5);
  EXPECT_EQ(decoder.outputImage().extent(), (img::Rect{0, 0, 32, 24}));
  // A warmer neutral lowers red (the camera saw the white as redder) and raises blue.
  decoder.setValue("inputBias", 0.0);
  decoder.setValue("inputNeutralTemperature", 3200.0);
  decoder.setValue("inputNeutralTint", 0.0);
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  const img::Image out = decoder.outputImage();
  const auto b = img::Context(linear).render(out, out.extent(), img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  const float* p = reinterpret_cast<const float*>(b->row(12)) + 4 * 16;
  EXPECT_LT(p[0], p[1]);
  EXPECT_GT(p[2], p[1]);
}

TEST(RawDecoder, UnreadableDataGivesNoDecoder) {
  std::string error;
  const std::vector<std::uint8_t> junk(4096, 0x5A);
  EXPECT_FALSE(RawDecoderFilter::make(junk, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(RawDecoderFilter::make({}, &error));
}

TEST(RawDecoder, ARealCanonRawFile) {
  const auto file = testing_support::testMedia("IMG_5952.CR2");
  if (!file) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  const auto bytes = img::readFileBytes(*file, nullptr);
  ASSERT_TRUE(bytes);
  std::string error;
  const auto decoder = RawDecoderFilter::make(*bytes, &error);
  ASSERT_TRUE(decoder) << error;
  // The camera's default crop, the area its JPEG shows, not the 3522 x 2348 of the sensor.
  const int w = decoder->camera().cameraRgb.width(), h = decoder->camera().cameraRgb.height();
  EXPECT_EQ(w, 3504);
  EXPECT_EQ(h, 2336);
  EXPECT_EQ(decoder->camera().iso, 640);
  EXPECT_NE(decoder->camera().correctedLens.model.find("18-55mm"), std::string::npos) << "the lens is in the lensfun database";
  EXPECT_GT(decoder->asShotNeutral().temperature, 2500);
  EXPECT_LT(decoder->asShotNeutral().temperature, 10000);

  // At its defaults the development is close to the camera's own JPEG of the shot.
  const auto jpeg = embeddedJpeg(*bytes);
  ASSERT_TRUE(jpeg);
  const auto camera = img::readImage(*jpeg, &error);
  ASSERT_TRUE(camera) << error;
  decoder->setValue("inputScaleFactor", double(camera->bitmap.width()) / w);
  const img::Image developed = decoder->outputImage();
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  const auto picture = img::Context(linear).render(developed, developed.extent(), img::PixelFormat::RGBA8);
  ASSERT_TRUE(picture);
  const img::PictureDifference d = img::comparePictures(*picture, camera->bitmap);
  EXPECT_NEAR(d.meanLevel, d.referenceMeanLevel, 0.05 * d.referenceMeanLevel);
  EXPECT_LT(d.medianDeltaE, 5.0);
}

TEST(RawRendering, TheBaseToneLiftsTheMidTonesAndReachesWhiteAtTheClip) {
  static const BaseToneTable table;
  double previous = 0;
  for (double scene = 1e-5; scene < 1; scene *= 1.05) {
    const double display = baseTone(scene);
    EXPECT_GT(display, previous) << scene;
    EXPECT_NEAR(table(float(scene)), display, 2e-3) << scene;
    previous = display;
  }
  EXPECT_EQ(baseTone(0), 0);
  EXPECT_EQ(baseTone(1), 1);
  EXPECT_EQ(baseTone(4), 1);
  // A mid-grey a few stops under the clip comes out lighter than the plain data.
  EXPECT_GT(baseTone(1.0 / 16), 2.0 / 16);
}

// A clipped channel says only that its light reached the clip; however the white balance
// scales the clips apart, the clipped channels must not come out below the unclipped ones
// (a pink or cyan cast in a white sky or a lamp).
TEST(RawRendering, ClippedHighlightsTakeNoCastFromTheWhiteBalance) {
  struct Case {
    const char* what;
    double red, green, blue;  // sensor values; 1 is clipped
  };
  const Case cases[] = {{"all clipped", 1, 1, 1},
                        {"green clipped", 0.7, 1, 0.6},
                        {"red clipped", 1, 0.8, 0.5},
                        {"green and blue clipped", 0.5, 1, 1},
                        {"red and green clipped", 1, 1, 0.7}};
  const double neutrals[][2] = {{3200, 0}, {5200, 10}, {9000, -40}};
  for (const Case& c : cases) {
    std::string error;
    const auto camera = decodeBayer(mosaic(32, 32, [&](int, int, int colour) {
                                      return colour == 0 ? c.red : colour == 1 ? c.green : c.blue;
                                    }),
                                    32, 32, &error);
    ASSERT_TRUE(camera) << error;
    RawDecoderFilter decoder(camera);
    for (const auto& neutral : neutrals) {
      decoder.setValue("inputNeutralTemperature", neutral[0]);
      decoder.setValue("inputNeutralTint", neutral[1]);
      decoder.setValue("inputEV", -2.0);  // below white, so that a cast would show
      const img::Bitmap out = linearPixels(decoder.outputImage());
      const float* p = pixel(out, 16, 16);
      const double sensor[3] = {c.red, c.green, c.blue};
      for (int clipped = 0; clipped < 3; ++clipped) {
        for (int other = 0; other < 3; ++other) {
          if (sensor[clipped] == 1 && sensor[other] < 1) {
            EXPECT_GE(p[clipped], p[other] * 0.98f) << c.what << " at " << neutral[0] << " K";
          }
        }
      }
      if (c.red == 1 && c.green == 1 && c.blue == 1) {
        EXPECT_NEAR(p[0], p[1], 1e-3 * p[1]) << "a clipped white stays neutral at " << neutral[0] << " K";
        EXPECT_NEAR(p[2], p[1], 1e-3 * p[1]) << "a clipped white stays neutral at " << neutral[0] << " K";
      }
    }
  }
}

TEST(RawNoiseReduction, GrowsWithIsoAndKeepsEdges) {
  double previousNoise = 0;
  int previousRadius = 0;
  for (double iso : {0.0, 100.0, 400.0, 1600.0, 6400.0, 25600.0}) {
    const NoiseReduction n = noiseReductionForIso(iso);
    EXPECT_GE(n.noise, previousNoise) << iso;
    EXPECT_GE(n.colourRadius, previousRadius) << iso;
    EXPECT_GT(n.noise, 0) << iso;
    previousNoise = n.noise, previousRadius = n.colourRadius;
  }
  // The same noisy mosaic (a dark and a light half) developed as shot at ISO 100 and at
  // ISO 3200: the flat areas come out smoother at the higher ISO, the edge as sharp.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.012);
  const auto samples = mosaic(96, 64, [&](int x, int, int) { return (x < 48 ? 0.08 : 0.32) + noise(random); });
  double smoothness[2], edge[2];
  const double isos[2] = {100, 3200};
  for (int i = 0; i < 2; ++i) {
    std::string error;
    const auto camera = decodeBayer(samples, 96, 64, &error, isos[i]);
    ASSERT_TRUE(camera) << error;
    const img::Bitmap out = linearPixels(RawDecoderFilter(camera).outputImage());
    smoothness[i] = spread(out, 8, 8, 40, 56) + spread(out, 56, 8, 88, 56);
    double left = 0, right = 0;
    for (int y = 8; y < 56; ++y) left += pixel(out, 45, y)[1], right += pixel(out, 50, y)[1];
    edge[i] = (right - left) / 48;
  }
  EXPECT_LT(smoothness[1], 0.6 * smoothness[0]) << "ISO 3200 is smoothed more than ISO 100";
  EXPECT_GT(edge[1], 0.9 * edge[0]) << "the edge keeps its contrast";
}

// A picture whose red and green say where each pixel was (a hundred samples a pixel):
// after the correction every pixel shows where its light really came from.
TEST(RawLensCorrection, StraightensAKnownLensAndLeavesAnUnknownOne) {
  const int w = 600, h = 400;
  const std::size_t size = std::size_t(w) * std::size_t(h) * 3;
  std::vector<std::uint16_t> positions(size), spare(size);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint16_t* p = positions.data() + 3 * (std::size_t(y) * std::size_t(w) + std::size_t(x));
      p[0] = std::uint16_t(100 * x), p[1] = std::uint16_t(100 * y), p[2] = 30000;
    }
  auto at = [&](const CameraSamples& s, int x, int y) {
    const std::uint16_t* p = s.data + std::size_t(y) * s.rowSamples + 3 * std::size_t(x);
    return std::array<float, 2>{p[0] / 100.0f, p[1] / 100.0f};
  };

  std::vector<std::uint16_t> picture = positions;
  CameraSamples unknown{picture.data(), std::size_t(w) * 3, w, h};
  EXPECT_EQ(correctLens(unknown, spare.data(), {"Canon", "Canon EOS 30D", "No Such Lens 12-34mm", 18, 8}).model, "");
  EXPECT_EQ(unknown.data, picture.data());
  EXPECT_EQ(picture, positions) << "an unknown lens leaves the picture";

  CameraSamples corrected{picture.data(), std::size_t(w) * 3, w, h};
  const CorrectedLens lens = correctLens(corrected, spare.data(), {"Canon", "Canon EOS 30D", "EF-S 18-55mm f/3.5-5.6", 18, 8});
  EXPECT_NE(lens.model.find("18-55mm"), std::string::npos) << lens.model;
  EXPECT_TRUE(lens.distortion);
  const auto centre = at(corrected, w / 2, h / 2);
  EXPECT_NEAR(centre[0], w / 2, 1.0f);
  EXPECT_NEAR(centre[1], h / 2, 1.0f);
  // The corners moved (distortion, and the enlargement that hides the empty edges), but
  // they still come from inside the picture.
  const auto corner = at(corrected, 0, 0);
  EXPECT_GT(std::hypot(corner[0], corner[1]), 2.0f);
  EXPECT_LT(corner[0], w / 4);
  EXPECT_LT(corner[1], h / 4);
}

namespace {

// A camera that sees linear sRGB through a mixing matrix: camera = kMix · sRGB. Its green
// row sums to 1, so a developed white comes out at the level that went in.
constexpr double kMix[3][3] = {{0.70, 0.25, 0.05}, {0.15, 0.75, 0.10}, {0.05, 0.20, 0.60}};
// XYZ (D65) -> linear sRGB.
constexpr double kXyzToSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                     {-0.9692660, 1.8760108, 0.0415560},
                                     {0.0556434, -0.2040259, 1.0572252}};

// The known picture as stored: red grows to the right, green downwards, blue along the
// diagonal, all within the camera's range and above the tone curve's toe.
std::array<double, 3> knownPicture(int x, int y, int w, int h) {
  return {0.12 + 0.5 * x / w, 0.12 + 0.45 * y / h, 0.15 + 0.25 * (x + y) / (w + h)};
}

testing_support::DngPicture knownDng(int w, int h, bool mosaic) {
  testing_support::DngPicture dng;
  dng.width = w, dng.height = h, dng.mosaic = mosaic;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += kMix[r][k] * kXyzToSrgb[k][c];
      dng.colorMatrix1[std::size_t(3 * r + c)] = v;
    }
  for (int r = 0; r < 3; ++r) dng.asShotNeutral[std::size_t(r)] = kMix[r][0] + kMix[r][1] + kMix[r][2];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto p = knownPicture(x, y, w, h);
      double camera[3];
      for (int r = 0; r < 3; ++r) camera[r] = kMix[r][0] * p[0] + kMix[r][1] * p[1] + kMix[r][2] * p[2];
      const int site = (y % 2 == 0 && x % 2 == 0) ? 0 : (y % 2 == 1 && x % 2 == 1) ? 2 : 1;
      for (int c = 0; c < 3; ++c)
        if (!mosaic || c == site) dng.samples.push_back(std::uint16_t(std::lround(camera[c] * 65535)));
    }
  return dng;
}

// The largest difference, in display light, between the development and the known
// picture through the base tone curve, over the pixels at least 4 from the edges;
// `stored` gives the stored position of an output pixel.
template <typename Stored>
double worstDifference(const img::Bitmap& out, int w, int h, Stored stored) {
  double worst = 0;
  for (int y = 4; y < out.height() - 4; ++y)
    for (int x = 4; x < out.width() - 4; ++x) {
      const auto [sx, sy] = stored(x, y);
      const auto p = knownPicture(sx, sy, w, h);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pixel(out, x, y)[c] - baseTone(p[std::size_t(c)])));
    }
  return worst;
}

}  // namespace

// DNG files written from a known picture, mosaiced and demosaiced: the development must
// give the picture back (through the base tone curve), so a wrong channel order, colour
// matrix or white balance shows.
TEST(RawDng, MosaicedAndLinearDngsDevelopIntoTheKnownPicture) {
  const int w = 96, h = 64;
  for (bool mosaic : {true, false}) {
    const auto bytes = testing_support::dngBytes(knownDng(w, h, mosaic));
    std::string error;
    const auto decoder = RawDecoderFilter::make(bytes, &error);
    ASSERT_TRUE(decoder) << (mosaic ? "mosaic: " : "linear: ") << error;
    const img::Bitmap out = linearPixels(decoder->outputImage());
    ASSERT_EQ(out.width(), w);
    ASSERT_EQ(out.height(), h);
    EXPECT_LT(worstDifference(out, w, h, [](int x, int y) { return std::pair{x, y}; }), 0.02)
        << (mosaic ? "mosaic" : "linear");
  }
}

// A DNG stored on its side (orientation 6: turned a quarter clockwise to be seen) with a
// default crop that is not centred: the development is upright and shows exactly the
// crop.
TEST(RawDng, ARotatedDngShowsItsDefaultCropUpright) {
  const int w = 96, h = 64;
  auto dng = knownDng(w, h, true);
  dng.orientation = 6;
  const int cx = 6, cy = 2, cw = 80, ch = 54;
  dng.defaultCrop = std::array<int, 4>{cx, cy, cw, ch};
  std::string error;
  const auto decoder = RawDecoderFilter::make(testing_support::dngBytes(dng), &error);
  ASSERT_TRUE(decoder) << error;
  const img::Bitmap out = linearPixels(decoder->outputImage());
  ASSERT_EQ(out.width(), ch);
  ASSERT_EQ(out.height(), cw);
  // Seen upright, stored column x is row x and stored row y is column h - 1 - y; the
  // crop's corner is at the stored (cx, cy + ch - 1).
  EXPECT_LT(worstDifference(out, w, h, [&](int x, int y) { return std::pair{cx + y, cy + ch - 1 - x}; }), 0.02);
}
