/*
 * Checks how a dust texture is chosen and how it is fitted to a picture. The shared manager has to
 * remember its last choice between calls, since two draws in a row must differ. For the fitting, a
 * texture whose colours encode positions is rendered at the picture's size, and the corner pixels
 * tell which region was cut out.
 */
#include <gtest/gtest.h>

#include <set>

#include "pipeline/DustStage.h"
#include "pipeline/ImageSizing.h"
#include "platform/image/Context.h"

using namespace orvane;

namespace {

// A square texture whose red channel tells the column and green the row (in steps of 8).
img::Bitmap ruler(int side) {
  img::Bitmap b = img::Bitmap::make(side, side, img::PixelFormat::RGBA8);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // Dividing by 8 keeps positions within a byte: column 1199 is stored as 149 and reads back
      // as 1192.
      p[0] = std::uint8_t(x / 8), p[1] = std::uint8_t(y / 8), p[2] = 0, p[3] = 255;
    }
  return b;
}

}  // namespace

TEST(DustTextures, TwentyNamesNeverTheSameTwiceInARow) {
  ASSERT_EQ(dustTextureNames().size(), 20u);
  EXPECT_EQ(dustTextureNames().front(), "Dust&Scratches_1_1.png");
  EXPECT_EQ(dustTextureNames()[8], "Dust&Scratches_2_1.png");
  EXPECT_EQ(dustTextureNames().back(), "Dust&Scratches_2_12.png");
  std::set<std::string> seen;
  std::string previous;
  // Enough draws for all twenty names to turn up, which the set's size confirms afterwards.
  for (int i = 0; i < 2000; ++i) {
    const std::string name = sharedImageProcessingManager().GetRandomDustTextureName();
    ASSERT_NE(name, previous);
    seen.insert(name);
    previous = name;
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(DustTextures, ACentredCutInThePicturesProportionsStretchedOverIt) {
  const img::Bitmap texture = ruler(1200);
  const img::Context context;
  const auto cornerColumns = [&](img::Size picture) {
    const img::Image fitted = sharedImageProcessingManager().GetTextureNoLargeImage(1, picture, texture);
    EXPECT_EQ(fitted.extent(), (img::Rect{0, 0, picture.width, picture.height}));
    const auto b = context.render(fitted, fitted.extent());
    const int w = b->width(), h = b->height();
    // Texture column and row under the first and last canvas pixels (top-left origin).
    return std::array<int, 4>{b->row(h - 1)[0] * 8, b->row(h - 1)[4 * (w - 1)] * 8, b->row(h - 1)[1] * 8, b->row(0)[1] * 8};
  };
  // Portrait 3 x 4 of a 1200-point texture: the centred 900 x 1200 region.
  const auto portrait = cornerColumns({300, 400});
  // The height limits the cut: 1200 * 3 / 4 = 900 columns, leaving 150 on each side. The tolerance
  // of 12 covers the steps of 8 and some blending. Taking the smaller and larger row makes the
  // check independent of vertical direction.
  EXPECT_NEAR(portrait[0], 150, 12);
  EXPECT_NEAR(portrait[1], 1050, 12);
  EXPECT_NEAR(std::min(portrait[2], portrait[3]), 0, 12);
  EXPECT_NEAR(std::max(portrait[2], portrait[3]), 1192, 12);
  // Landscape 16 x 9: all columns, the middle 675 rows.
  const auto landscape = cornerColumns({320, 180});
  EXPECT_NEAR(landscape[0], 0, 12);
  EXPECT_NEAR(landscape[1], 1192, 12);
  EXPECT_NEAR(std::min(landscape[2], landscape[3]), 262, 12);
  EXPECT_NEAR(std::max(landscape[2], landscape[3]), 937, 12);

  EXPECT_FALSE(sharedImageProcessingManager().GetTextureNoLargeImage(1, {0, 400}, texture));
  EXPECT_FALSE(sharedImageProcessingManager().GetTextureNoLargeImage(1, {300, 400}, img::Bitmap()));
}
