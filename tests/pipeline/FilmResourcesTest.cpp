// Tests of the stages over the generated film resources (look-up images, dust
// textures, glyphs); they run where the build generates them.
#include <gtest/gtest.h>

#include <array>

#include "pipeline/ColorCube.h"
#include "pipeline/DateStamp.h"
#include "pipeline/DustStage.h"
#include "pipeline/ImageSizing.h"
#include "platform/foundation/Bundle.h"
#include "platform/image/io/ImageFile.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"

using namespace orvane;

namespace {

const float* entries(const img::Data& data) { return reinterpret_cast<const float*>(data->data()); }

// std::get throws if the filter holds no cube data yet, so a look-up must have been applied first.
img::Data cubeOf(const img::Filter& lut) { return std::get<img::Data>(lut.value("inputCubeData")); }

// The largest gap between two tables, over all channels including alpha. The length comes from a
// in bytes, four to a float, so b must be at least as long.
float maxDifference(const img::Data& a, const img::Data& b) {
  float worst = 0;
  for (std::size_t i = 0; i < a->size() / 4; ++i) worst = std::max(worst, std::abs(entries(a)[i] - entries(b)[i]));
  return worst;
}

}  // namespace

// The film's share of the table follows the strength and the identity table takes the rest. Both
// pure tables are built directly from their images first, as references for the table that
// ApplyIntensity leaves on the look-up filter.
TEST(FilmLookup, StrengthBlendsTheFilmWithTheIdentity) {
  const img::Bitmap film = bundleImageNamed("neg_kiteday100.png");
  const img::Bitmap identity = bundleImageNamed("lookup.png");
  ASSERT_FALSE(film.empty());
  ASSERT_FALSE(identity.empty());
  const img::Data filmTable = ColorCube::cubeDataWithLutImage(film, 64, img::ColorSpace::SRGB);
  const img::Data identityTable = ColorCube::cubeDataWithLutImage(identity, 64, img::ColorSpace::SRGB);

  PipelineStateManager state;
  state.makeContext(false);
  const img::Image photo = img::Image::constantColor(0.3f, 0.5f, 0.7f, 1).cropped({0, 0, 8, 8});
  const auto applyAt = [&](double strength) {
    // The strength travels as the w of inputAVector, so it has to be set before ApplyIntensity is
    // called. The returned picture is ignored here; only the table counts.
    state.colorMatrix1CoreImage->setValue("inputAVector", img::Vector{0, 0, 0, strength});
    HelperManager::ApplyIntensity("lookup.png", "neg_kiteday100.png", *state.colorMatrix1CoreImage,
                                  *state.lookupCoreImage, photo, state.colorSpace, *state.context,
                                  *state.sourceOverCompositing);
    return cubeOf(*state.lookupCoreImage);
  };
  // One 8-bit step is allowed, plus a little slack for single precision.
  EXPECT_LE(maxDifference(applyAt(1.0), filmTable), 1 / 255.0f + 1e-6f) << "STRENGTH 100 is the film";
  EXPECT_LE(maxDifference(applyAt(0.0), identityTable), 1 / 255.0f + 1e-6f) << "STRENGTH 0 is no film";
  const img::Data mixed = applyAt(0.4);
  // 97 leaves a remainder of 1 when divided by 4, so successive samples move through red, green,
  // blue and alpha instead of staying on one channel. Alpha is skipped. A film entry of 0.8 over
  // an identity entry of 0.5 should give 0.32 + 0.30 = 0.62.
  for (std::size_t i = 0; i < mixed->size() / 4; i += 97) {
    if (i % 4 == 3) continue;
    EXPECT_NEAR(entries(mixed)[i], 0.4f * entries(filmTable)[i] + 0.6f * entries(identityTable)[i], 1.5f / 255) << i;
  }
}

TEST(FilmLookup, CachedCubesEqualFreshOnesAndMissingFilmsPassThrough) {
  PipelineStateManager state;
  state.makeContext(true);
  state.colorMatrix1CoreImage->setValue("inputAVector", img::Vector{0, 0, 0, 0.7});
  const img::Image photo = img::Image::constantColor(0.2f, 0.4f, 0.6f, 1).cropped({0, 0, 4, 4});
  const auto apply = [&](const std::string& film) {
    return HelperManager::ApplyIntensity("lookup.png", film, *state.colorMatrix1CoreImage, *state.lookupCoreImage,
                                         photo, state.colorSpace, *state.context, *state.sourceOverCompositing);
  };
  // The switch is not part of the state, so it is turned off just for the reference table and on
  // again before the cached runs.
  setFilmCubeCacheEnabled(false);
  apply("sld_kingfisher50.png");
  const img::Data fresh = cubeOf(*state.lookupCoreImage);
  setFilmCubeCacheEnabled(true);
  // Applied twice so that the second call can be answered from what the first one stored. The
  // tables must then agree byte for byte, not just within a tolerance.
  apply("sld_kingfisher50.png");
  apply("sld_kingfisher50.png");
  const img::Data cached = cubeOf(*state.lookupCoreImage);
  ASSERT_TRUE(fresh && cached);
  EXPECT_EQ(*fresh, *cached);

  const img::Image passed = apply("no_such_film.png");
  // Equal nodes mean the very same image came back, with no filter added to it.
  EXPECT_EQ(passed.node(), photo.node());
}


namespace {

// A tool list with only the dust tool, whose range runs from -1 to 1 around a default of 0. The
// sign of the value chooses light or dark specks and its size sets the opacity.
QELToolContainer dustTools(float value) {
  QELTool dust;
  dust.toolName = "DUST";
  dust.minValue = -1, dust.maxValue = 1, dust.defaultValue = 0, dust.currentValue = value;
  return QELToolContainer{{dust}};
}

}  // namespace

TEST(DustStage, ScreensOrMultipliesTheFittedTextureAtTheValuesOpacity) {
  PipelineStateManager state;
  state.resetForSession();
  state.makeContext(false);
  state.dustTextureName = "Dust&Scratches_1_1.png";
  const img::Size size{300, 200};
  const img::Image picture = img::Image::constantColor(0.4f, 0.4f, 0.4f, 1).cropped({0, 0, 300, 200});
  EXPECT_EQ(HelperManager::ApplyDustToCIImage(size, picture, false, dustTools(0), state).node(), picture.node());
  EXPECT_FALSE(state.dustTexturePreparedCached) << "nothing prepared at the default";

  // The reference is the same texture fitted to the same 300 x 200 and rendered alone, so that its
  // 8-bit values can be put into the blend formulas below.
  const auto texture = state.context->render(
      sharedImageProcessingManager().GetTextureNoLargeImage(1, size, img::readImage(*foundation::Bundle::main().pathForResource(
                                                                          "Dust&Scratches_1_1.png", ""))->bitmap),
      {0, 0, 300, 200});
  ASSERT_TRUE(texture);
  double marked = 0;
  for (const float v : {0.5f, -0.5f}) {
    const auto out = state.context->render(HelperManager::ApplyDustToCIImage(size, picture, false, dustTools(v), state),
                                           {0, 0, 300, 200});
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        const double t = texture->row(y)[4 * x] / 255.0, b = 0.4;
        // Positive values screen and negative ones multiply, at opacity 0.5. For a texture value
        // of 0.5 over 0.4 the screen gives 0.4 + 0.25 * 0.6 = 0.55 and the multiply 0.4 * 0.75 =
        // 0.3.
        const double expected = v > 0 ? b + 0.5 * t * (1 - b) : b * (1 - 0.5 * t);
        ASSERT_NEAR(out->row(y)[4 * x] / 255.0, expected, 2.5 / 255) << x << "," << y << " at " << v;
        // Black in the texture leaves the picture exactly as it was, light or dark specks.
        if (t == 0) {
          // 102 is 0.4 * 255, compared exactly because black must not shift the picture by even
          // one level.
          for (int c = 0; c < 3; ++c) ASSERT_EQ(out->row(y)[4 * x + c], 102) << x << "," << y << " at " << v;
        }
        // Both passes add to this count, so a marked pixel counts twice. Without it an all-black
        // texture would satisfy the comparisons and prove little.
        marked += t > 0.1;
      }
  }
  EXPECT_GT(marked, 20) << "the texture has marks in this cut";
}

TEST(DustStage, TheFittedTextureIsKeptUntilSomethingChanges) {
  PipelineStateManager state;
  state.resetForSession();
  state.dustTextureName = "Dust&Scratches_2_3.png";
  const img::Image picture = img::Image::constantColor(0.4f, 0.4f, 0.4f, 1).cropped({0, 0, 120, 90});
  // Returns the node of the prepared texture, so equal nodes from two calls mean that it was
  // reused and different ones that it was fitted again.
  const auto preview = [&] {
    HelperManager::ApplyDustToCIImage({120, 90}, picture, false, dustTools(0.3f), state);
    return state.dustTexturePreparedCached.node();
  };
  const auto first = preview();
  ASSERT_TRUE(first);
  EXPECT_EQ(preview(), first);
  // A full-size render replaces the kept texture with one 1200 wide and leaves the changed flag
  // raised. Otherwise the next preview would find a texture of the wrong size and keep it.
  HelperManager::ApplyDustToCIImage({1200, 900}, picture, true, dustTools(0.3f), state);
  EXPECT_EQ(state.dustTexturePreparedCached.extent().width, 1200);
  EXPECT_TRUE(state.dustTextureNameChanged) << "the next preview fits a preview-sized texture again";
  EXPECT_EQ(preview(), state.dustTexturePreparedCached.node());
  EXPECT_EQ(state.dustTexturePreparedCached.extent().width, 120);
  EXPECT_FALSE(state.dustTextureNameChanged);
  const auto fitted = state.dustTexturePreparedCached.node();
  // The name and size stay the same here, so the raised switch alone must cause the new fit, and
  // the fit must lower it.
  state.viewPortSizeChangedDustSwitch = true;
  EXPECT_NE(preview(), fitted);
  EXPECT_FALSE(state.viewPortSizeChangedDustSwitch);

  state.dustTextureName = "no such texture.png";
  // The flag is raised by hand along with the name, so the stage looks the texture up again and,
  // finding none, returns the picture itself.
  state.dustTextureNameChanged = true;
  EXPECT_EQ(HelperManager::ApplyDustToCIImage({120, 90}, picture, false, dustTools(0.3f), state).node(), picture.node());
}

namespace {

// The bounding box of the pixels with any opacity: x0, y0, x1, y1 (top-left origin, exclusive).
std::array<int, 4> inkBox(const img::Bitmap& b) {
  // Starts inside out, so the first inked pixel sets all four sides. A fully transparent bitmap
  // keeps {width, height, 0, 0}, which a caller can tell from a real box.
  std::array<int, 4> box{b.width(), b.height(), 0, 0};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.row(y)[4 * x + 3] > 0) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x + 1), box[3] = std::max(box[3], y + 1);
      }
  return box;
}

img::Properties christmas() {
  img::Properties p = img::Properties::object();
  p["{Exif}"]["DateTimeOriginal"] = "2021:12:25 10:00:00";
  return p;
}

}  // namespace

TEST(DateStampImage, LowerRightAtATenthOfTheShortSideAndTurnedForPortraits) {
  PipelineStateManager state;
  const img::Bitmap landscape = sharediTimestampManager().GetTimestampImage({4000, 3000}, christmas(), state);
  ASSERT_EQ(landscape.width(), 4000);
  ASSERT_EQ(landscape.height(), 3000);
  const auto box = inkBox(landscape);
  // The stamp stays in the right third, as 4000 * 2 / 3 is about 2666. The block is 3000 / 10 =
  // 300 high and ends 150 above the bottom edge, which gives rows 2550 to 2850.
  EXPECT_GE(box[0], 2666);
  EXPECT_GE(box[1], 2550);
  EXPECT_LE(box[3], 2850) << "the block is 300 pixels high";
  EXPECT_GT(box[3] - box[1], 200) << "two lines of glyphs fill most of it";
  EXPECT_LT(box[2], 4000);

  // Portrait: the same canvas made at 4000 x 3000 and turned a quarter counterclockwise,
  // so the block lands along the right edge near the top.
  const img::Bitmap portrait = sharediTimestampManager().GetTimestampImage({3000, 4000}, christmas(), state);
  ASSERT_EQ(portrait.width(), 3000);
  ASSERT_EQ(portrait.height(), 4000);
  const auto turned = inkBox(portrait);
  // The turn takes a landscape point (x, y) to (y, 4000 - x). Rows therefore become columns
  // unchanged, while the left and right sides swap roles: columns 2700 to 3900 would become rows
  // 100 to 1300.
  EXPECT_EQ(turned[0], box[1]);
  EXPECT_EQ(turned[2], box[3]);
  EXPECT_EQ(turned[1], 4000 - box[2]);
  EXPECT_EQ(turned[3], 4000 - box[0]);

  EXPECT_TRUE(sharediTimestampManager().GetTimestampImage({0, 3000}, christmas(), state).empty());
}

TEST(DateStampImage, RefreshKeepsAStampOfTheRightSizeAndVideosRemakeOnRequest) {
  PipelineStateManager state;
  HelperManager::RefreshTimestampImage(christmas(), {400, 300}, true, state);
  ASSERT_EQ(state.timeStampImage.width(), 400);
  // The buffer's address shows whether the stamp was made again. It is only compared, never read,
  // since a remake may release the buffer.
  const auto* pixels = state.timeStampImage.data();
  HelperManager::RefreshTimestampImage(christmas(), {400, 300}, true, state);
  EXPECT_EQ(state.timeStampImage.data(), pixels) << "the right size is kept";
  HelperManager::RefreshTimestampImage(christmas(), {400, 300}, false, state);
  EXPECT_NE(state.timeStampImage.data(), pixels) << "made again without the check";
  HelperManager::RefreshTimestampImage(christmas(), {300, 200}, true, state);
  EXPECT_EQ(state.timeStampImage.width(), 300);

  // Video: only while regenerateTimestampForVideo is raised, which the refresh lowers;
  // a landscape frame with a quarter-turn orientation is stamped upright.
  state.isVideo = true;
  state.avAssetFrameSize = {640, 360};
  state.videoOrientation = 0;
  state.regenerateTimestampForVideo = true;
  // The size passed is 640 x 360, yet the stamp comes out 360 x 640, because the orientation swaps
  // the sides.
  HelperManager::RefreshTimestampImage(std::nullopt, {640, 360}, true, state);
  EXPECT_FALSE(state.regenerateTimestampForVideo);
  EXPECT_EQ(state.timeStampImage.width(), 360);
  EXPECT_EQ(state.timeStampImage.height(), 640);
  const auto* video = state.timeStampImage.data();
  // For a photo, false forces a remake. For a video the lowered flag wins, so the same buffer must
  // remain.
  HelperManager::RefreshTimestampImage(std::nullopt, {640, 360}, false, state);
  EXPECT_EQ(state.timeStampImage.data(), video);
}
