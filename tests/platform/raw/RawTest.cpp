#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/image/Context.h"
#include "platform/image/io/ImageFile.h"
#include "platform/raw/RawDecoder.h"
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

float centre(const img::Image& image) {
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  linear.outputColorSpace = img::ColorSpace::LinearSRGB;
  const img::Rect e = image.extent();
  const auto b = img::Context(linear).render(image, e, img::PixelFormat::RGBAf, img::ColorSpace::LinearSRGB);
  return reinterpret_cast<const float*>(b->row(b->height() / 2))[4 * (b->width() / 2) + 1];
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
  EXPECT_NEAR(centre(decoder.outputImage()), 0.5f, 0.01f);
  decoder.setValue("inputEV", 1.0);
  EXPECT_NEAR(centre(decoder.outputImage()), 1.0f, 0.02f);
  decoder.setValue("inputEV", 0.0);
  decoder.setValue("inputBias", 100.0);
  EXPECT_NEAR(centre(decoder.outputImage()), 0.4f / 0.9f, 0.01f);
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
  const int w = decoder->camera().cameraRgb.width(), h = decoder->camera().cameraRgb.height();
  EXPECT_EQ(std::max(w, h), 3522);
  EXPECT_EQ(std::min(w, h), 2348);
  EXPECT_GT(decoder->asShotNeutral().temperature, 2500);
  EXPECT_LT(decoder->asShotNeutral().temperature, 10000);
  const float mid = centre(decoder->outputImage());
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.5f);
}
