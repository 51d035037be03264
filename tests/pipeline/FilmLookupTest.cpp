/*
 * Checks how a tiled look-up image becomes a table of floats, and which film names count as black
 * and white. The pictures and film categories are made in memory. The cube tests convert a picture
 * and compare table entries with the pixels they came from, while the last test hands the state a
 * strip of categories and asks about names.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/ColorCube.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"

using namespace orvane;

namespace {

// The third index, blue, is the number of the 64-pixel tile, and each product wraps at 256. At x
// 70, y 130 in a 512-wide image, r is 6, g is 2 and blue is 2 * 8 + 1 = 17, so the pixel is (59,
// 32, 239), as 17 * 29 + 2 = 495 wraps to 239.
img::Bitmap tiledImage(int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int r = x % 64, g = y % 64, blue = (y / 64) * (width / 64) + x / 64;
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(r * 7 + blue), p[1] = std::uint8_t(g * 13 + r), p[2] = std::uint8_t(blue * 29 + g), p[3] = 255;
    }
  return b;
}

const float* entries(const img::Data& data) { return reinterpret_cast<const float*>(data->data()); }

struct Strip : FilmStripLink {
  QELFilmCategoryContainer films;
  std::string lookupName() const override { return "lookup.png"; }
  const QELFilmCategoryContainer& qelFilmCategoryContainer() const override { return films; }
};

QELFilmCategory category(int number, std::vector<std::string> names) {
  QELFilmPack pack;
  for (auto& n : names) pack.qelFilms.push_back(QELFilm{n, "", n, "", false, false});
  return QELFilmCategory{number, {pack}};
}

}  // namespace

TEST(ColorCube, TheLayoutRoundTripsExactly) {
  const img::Bitmap image = tiledImage(512, 512);
  const img::Data data = ColorCube::cubeDataWithLutImage(image, 64, img::ColorSpace::SRGB);
  ASSERT_TRUE(data);
  // 64 * 64 * 64 entries of four 4-byte floats.
  ASSERT_EQ(data->size(), 4'194'304u);
  for (int b = 0; b < 64; ++b)
    for (int g = 0; g < 64; ++g)
      for (int r = 0; r < 64; ++r) {
        // Red varies fastest in the table and blue picks the tile. For r 5, g 2, b 10 the tile is
        // row 1, column 2, so pixel (133, 66) must equal entry 5 + 128 + 40960 = 41093.
        const std::uint8_t* p = image.row((b / 8) * 64 + g) + 4 * ((b % 8) * 64 + r);
        const float* e = entries(data) + 4 * (r + 64 * g + 4096 * b);
        for (int c = 0; c < 4; ++c) ASSERT_EQ(e[c], float(p[c]) / 255.0f) << r << " " << g << " " << b << " " << c;
      }
}

TEST(ColorCube, ShortImagesLeaveZerosAndMalformedOnesAreRefused) {
  const img::Data half = ColorCube::cubeDataWithLutImage(tiledImage(512, 256), 64, img::ColorSpace::SRGB);
  ASSERT_TRUE(half);
  // 512 x 256 holds 32 tiles, so blue 31 is the last filled slice. Its alpha is tested because a
  // colour there may rightly be zero.
  EXPECT_GT(entries(half)[4 * (4096 * 31) + 3], 0.0f);
  for (std::size_t i = 4 * 4096 * 32; i < 4 * 4096 * 64; ++i) ASSERT_EQ(entries(half)[i], 0.0f);

  EXPECT_FALSE(ColorCube::cubeDataWithLutImage(img::Bitmap(), 64, img::ColorSpace::SRGB));
  EXPECT_FALSE(ColorCube::cubeDataWithLutImage(tiledImage(500, 512), 64, img::ColorSpace::SRGB));
  EXPECT_FALSE(ColorCube::cubeDataWithLutImage(tiledImage(1024, 512), 64, img::ColorSpace::SRGB)) << "128 tiles";
}

TEST(ColorCube, DrawsInTheSessionColourSpace) {
  img::Bitmap grey = img::Bitmap::make(4, 2, img::PixelFormat::RGBA8);  // two 2 x 2 tiles
  // 16 bytes are a whole row of four pixels, alpha included, so the next loop makes them opaque
  // again.
  for (int y = 0; y < 2; ++y) std::memset(grey.row(y), 128, 16);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) grey.row(y)[4 * x + 3] = 255;
  const img::Data device = ColorCube::cubeDataWithLutImage(grey, 2, img::ColorSpace::SRGB);
  const img::Data linear = ColorCube::cubeDataWithLutImage(grey, 2, img::ColorSpace::LinearSRGB);
  ASSERT_TRUE(device && linear);
  EXPECT_FLOAT_EQ(entries(device)[0], 128 / 255.0f);
  // About 0.216 instead of 0.502, with one 8-bit step allowed for rounding.
  EXPECT_NEAR(entries(linear)[0], img::srgbToLinear(128 / 255.0f), 1 / 255.0f);
}

TEST(FilmLookup, BlackAndWhiteIsTheLastCategoryThatHoldsTheFilm) {
  PipelineStateManager state;
  auto strip = std::make_shared<Strip>();
  // List order decides, not the number: a.png is last held by category 3, b.png by category 2. The
  // identity lookup.png is refused although category 3 holds it too.
  strip->films.qelFilmCategories = {category(1, {"lookup.png", "a.png"}), category(3, {"b.png", "a.png", "lookup.png"}),
                                    category(2, {"b.png"})};
  state.filmsScrollView = strip;
  EXPECT_TRUE(HelperManager::IsLookupBWCategory("a.png", state));
  EXPECT_FALSE(HelperManager::IsLookupBWCategory("b.png", state)) << "a colour category later decides";
  EXPECT_FALSE(HelperManager::IsLookupBWCategory("lookup.png", state));
  EXPECT_FALSE(HelperManager::IsLookupBWCategory("None", state));
  EXPECT_FALSE(HelperManager::IsLookupBWCategory("unknown.png", state));
}
