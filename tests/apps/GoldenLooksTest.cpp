// Characteristic looks rendered from real photos by orvane-cli, held against stored
// references: an unintended change to any stage of the chain shows up here. The photos
// come from the fetched test media (ORVANE_TEST_MEDIA); without them the tests skip (under
// CI they fail). ORVANE_UPDATE_GOLDEN=1 rewrites the references after an intended change.
//
// Most renders are the editor's preview (the viewport copy); one is the full-resolution
// picture an export writes, whose stages scale their radii with the picture. Each is
// written as PNG and reduced by averaging 4 x 4 blocks, so that the references stay small
// and a difference of one level in a few pixels (rounding, another vector width) does not
// count. Each colour channel is compared on its own, so that a cast in one channel is not
// diluted by the two others. Grain and dust are random by design and are tested by their
// statistics elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

namespace fs = std::filesystem;

namespace {

// Per channel: the mean absolute difference in levels of 255, and the share of values more
// than 12 levels away. The same build renders these references exactly on every run, and
// across the vector widths this machine runs (AVX-512, AVX2, SSE4, plain C++) the reduced
// renders stay within 0.004 of a level of them on average; the limit leaves room for
// rounding changes and little else. Measured against it: a cast of 3 levels in one channel
// gives 3.0, a film at strength 90 instead of 100 gives up to 1.7 in one channel and the
// warmth 10 positions off 1.2 (pooled over the three channels the last two stayed under 1).
constexpr double kMeanTolerance = 0.1;
constexpr double kFarShareTolerance = 0.002;

struct Look {
  const char* name;
  const char* photo;
  const char* arguments;
  bool fullResolution = false;
};

const Look kLooks[] = {
    {"negative-film", "IMG_20191224_234846.jpg", "--film \"Kiteday 100\""},
    {"slide-film-faded", "IMG_20191224_234846.jpg",
     "--film \"Lightbox 100\" --set STRENGTH=80 --set FADE=30 --set VIGNETTE=40 --set CONTRAST=20"},
    {"black-and-white-detail", "IMG_20191224_234846.jpg",
     "--film \"Granite 400\" --set CLARITY=40 --set SHARPEN=30 --set SHADOWS=25 --set HIGHLIGHTS=40"},
    {"colour-tools-no-film", "IMG_20191224_234846.jpg",
     "--set BRIGHTNESS=20 --set SATURATION=-30 --set PRE-WARMTH=40 --set POST-TINT=-20 --set \"VINTAGE LENS=30\""},
    {"camera-raw-instant", "IMG_5952.CR2", "--film \"Squareprint\" --set POST-WARMTH=-20 --set BRIGHTNESS=15"},
    {"upright-from-exif", "bug725582-testrotate.jpg", "--film \"Sundial 200\" --set VIGNETTE=60"},
    {"full-resolution-detail", "IMG_20191224_234846.jpg",
     "--film \"Foundry 400\" --set CLARITY=30 --set SHARPEN=40 --set \"VINTAGE LENS=40\" --set VIGNETTE=30 --set FADE=20",
     true},
};

// RGBA8 reduced by averaging 4 x 4 blocks (the ragged edge dropped).
img::Bitmap reduced(const img::Bitmap& b) {
  const int w = b.width() / 4, h = b.height() / 4;
  img::Bitmap out = img::Bitmap::make(w, h, img::PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += b.row(4 * y + dy)[4 * (4 * x + dx) + c];
        out.row(y)[4 * x + c] = std::uint8_t((sum + 8) / 16);
      }
  return out;
}

class GoldenLooks : public testing::TestWithParam<Look> {};

TEST_P(GoldenLooks, MatchTheStoredReference) {
  const Look& look = GetParam();
  const auto photo = testing_support::testMedia(look.photo);
  if (!photo) GTEST_SKIP() << testing_support::missingTestMedia(look.photo);

  testing_support::TempDir dir;
  const fs::path rendered = dir / "look.png";
  const auto run = testing_support::runCommand(std::string(ORVANE_CLI) + " render \"" + photo->string() + "\" \"" +
                                               rendered.string() + "\" " + (look.fullResolution ? "" : "--preview ") +
                                               look.arguments + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto image = img::readImage(rendered);
  ASSERT_TRUE(image);
  const img::Bitmap actual = reduced(image->bitmap);

  const fs::path reference = fs::path(ORVANE_GOLDEN_DIR) / (std::string(look.name) + ".png");
  if (std::getenv("ORVANE_UPDATE_GOLDEN")) {
    ASSERT_TRUE(img::writeImage(actual, reference, img::WriteFormat::PNG, img::Properties::object()));
    GTEST_SKIP() << "reference rewritten: " << reference;
  }
  const auto expected = img::readImage(reference);
  ASSERT_TRUE(expected) << "no reference " << reference << " (ORVANE_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(actual.width(), expected->bitmap.width());
  ASSERT_EQ(actual.height(), expected->bitmap.height());
  double total[3] = {0, 0, 0}, signedTotal[3] = {0, 0, 0}, far[3] = {0, 0, 0};
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = int(actual.row(y)[4 * x + c]) - int(expected->bitmap.row(y)[4 * x + c]);
        total[c] += std::abs(d);
        signedTotal[c] += d;
        far[c] += std::abs(d) > 12;
      }
  const double values = double(actual.width()) * actual.height();
  for (int c = 0; c < 3; ++c) {
    const char channel = "RGB"[c];
    RecordProperty(std::string("difference ") + channel,
                   "mean " + std::to_string(total[c] / values) + ", signed " + std::to_string(signedTotal[c] / values) +
                       ", far " + std::to_string(far[c] / values));
    EXPECT_LE(total[c] / values, kMeanTolerance) << look.name << " channel " << channel;
    EXPECT_LE(far[c] / values, kFarShareTolerance) << look.name << " channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, GoldenLooks, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<Look>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
