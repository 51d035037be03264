/*
 * Checks how tool values turn into filter inputs and what the finished chain renders.
 * ChainTest::apply stores a tool list in the pipeline state and runs applyToolValues; the tests
 * then read the inputs back from the filters that the state holds. Those filters and the paired
 * warmth and tint values outlast a call, so the order of the apply calls within a test matters.
 * Later tests run processCoreImageFiltersInnerFunction and look at extents and pixels, with
 * FakeRaw in the decoder's place for RAW sessions.
 */
#include <gtest/gtest.h>

#include "catalog/CatalogDocuments.h"
#include "pipeline/FilterChain.h"
#include "pipeline/LensFilter.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/RawDevelopment.h"
#include "platform/device/DeviceFacts.h"
#include "shell/DeviceTypeManager.h"

using namespace orvane;
using namespace orvane::HelperManager;

namespace {

// Fills the plain and the raw fields alike, so a test need not care which of the two the chain
// reads. The minimum is 0 even when a test passes a negative value.
QELTool tool(const std::string& name, float value, float def = 0, float max = 1) {
  QELTool t;
  t.toolName = name;
  t.currentValue = value, t.defaultValue = def, t.maxValue = max, t.minValue = 0;
  t.rawCurrentValue = value, t.rawDefaultValue = def, t.rawMaxValue = max;
  return t;
}

// Both readers throw std::bad_variant_access when the input holds another type, so a wrong kind of
// input fails the test instead of reading as zero.
img::Vector vec(const img::Filter& f, const char* key) { return std::get<img::Vector>(f.value(key)); }
double num(const img::Filter& f, const char* key) { return std::get<double>(f.value(key)); }

// An opaque picture with equal channels. Pixels are reached through row(), so nothing here depends
// on the length of a row in memory.
img::Bitmap grey(int width, int height, std::uint8_t level = 128) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = p[1] = p[2] = level, p[3] = 255;
    }
  return b;
}

// The large picture is twice the viewport copy in each direction, so an input that scales with the
// picture doubles between preview and full resolution.
struct ChainTest : ::testing::Test {
  PipelineStateManager state;
  TransverseChromaticAberration lens;
  void SetUp() override {
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_1.png");
    state.makeContext(false);
    state.unprocessedImageLarge = grey(400, 300);
    state.unprocessedImage = grey(200, 150);
  }
  // Replaces the whole tool list but resets nothing else, so values from an earlier call can still
  // show in a later one. With `preview` false the full-resolution values are set.
  ChainSettings apply(std::vector<QELTool> tools, bool preview = true) {
    state.qelToolContainer = QELToolContainer{std::move(tools)};
    return applyToolValues(preview, state, lens, {400, 300});
  }
};

// A stand-in decoder: a flat picture of 6000 x 4000 times the scale factor.
class FakeRaw final : public img::Filter {
 public:
  FakeRaw()
      : img::Filter("FakeRaw", {{kRawNeutralTemperatureKey, img::InputType::Number, 5000.0, ""},
                                {kRawNeutralTintKey, img::InputType::Number, 0.0, ""},
                                {kRawExposureKey, img::InputType::Number, 0.0, ""},
                                {kRawBiasKey, img::InputType::Number, 0.0, ""},
                                {kRawScaleFactorKey, img::InputType::Number, 1.0, ""},
                                {kRawAllowDraftModeKey, img::InputType::Number, 1.0, ""}}) {}
  using img::Filter::number;

 protected:
  // The crop gives the flat colour its size, which is how a test sees the scale that the chain
  // chose: 0.195 gives 1170 x 780.
  img::Image makeOutputImage() const override {
    const double s = number(kRawScaleFactorKey);
    return img::Image::constantColor(0.2f, 0.2f, 0.2f, 1).cropped({0, 0, 6000 * s, 4000 * s});
  }
};

}  // namespace

TEST_F(ChainTest, CurvesOfBrightnessAndFade) {
  const auto points = [](const img::Filter& curve, std::vector<const char*> keys) {
    std::vector<std::pair<double, double>> out;
    for (const char* k : keys) out.emplace_back(vec(curve, k).x(), vec(curve, k).y());
    return out;
  };
  // The size check comes first because the loop indexes both lists. A fatal failure leaves only
  // this lambda, and the test goes on.
  const auto near = [](const std::vector<std::pair<double, double>>& got, std::vector<std::pair<double, double>> want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
      EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << i;
    }
  };
  const ChainSettings neutral = apply({tool("BRIGHTNESS", 0), tool("FADE", 0), tool("CLARITY", 0), tool("SHARPEN", 0),
                                       tool("VIGNETTE", 0)});
  EXPECT_EQ(neutral.sharpenAmount, 0) << "no sharpening stage";
  const std::vector<const char*> all = {"inputPoint0", "inputPoint1", "inputPoint2", "inputPoint3", "inputPoint4"};
  // At zero both curves are the straight line from black to white, so they change nothing.
  near(points(*state.exposureCoreImage, all), {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}});
  near(points(*state.toneCurveCoreImage, all), {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}});

  // Full brightness moves the inner points left and up by the same amount: (0.25, 0.25) by 0.2,
  // (0.5, 0.5) by 0.3 and (0.75, 0.75) by 0.2, with the ends fixed. Full fade lifts black to 0.25
  // and lowers white to 0.85.
  apply({tool("BRIGHTNESS", 1), tool("FADE", 100)});
  near(points(*state.exposureCoreImage, all), {{0, 0}, {0.05, 0.45}, {0.2, 0.8}, {0.55, 0.95}, {1, 1}});
  near(points(*state.toneCurveCoreImage, {"inputPoint0", "inputPoint1", "inputPoint3", "inputPoint4"}),
       {{0, 0.25}, {0.25, 0.3}, {0.75, 0.7}, {1, 0.85}});
  near(points(*state.toneCurveCoreImage, {"inputPoint2"}), {{0.5, 0.5}});  // the middle point is never set
}

TEST_F(ChainTest, ClarityStrengthAndDateStampValues) {
  apply({tool("CLARITY", 2, 0, 2), tool("STRENGTH", 40, 100, 100), tool("DATE STAMP", 0.5f)}, true);
  EXPECT_NEAR(num(*state.shadowsCoreImageClarityCompensation, "inputShadowAmount"), 0.3, 1e-6);
  EXPECT_NEAR(num(*state.shadowsCoreImageClarityCompensation, "inputHighlightAmount"), 0.6, 1e-6);
  EXPECT_EQ(num(*state.clarityCoreImage, "inputRadius"), 50);
  // A strength of 40 becomes an alpha of 0.4, but 0.01f * 40 in single precision need not equal
  // the double 0.4. The exact check therefore repeats the float product, and volatile has it
  // computed at run time.
  const volatile float hundredth = 0.01f, forty = 40;  // the product in single precision, as written
  EXPECT_EQ(vec(*state.colorMatrix1CoreImage, "inputAVector").w(), double(hundredth * forty));
  EXPECT_NEAR(vec(*state.colorMatrix1CoreImage, "inputAVector").w(), 0.4, 1e-7);
  EXPECT_EQ(apply({tool("DATE STAMP", 0.5f)}).dateStampValue, 0.5f);
  EXPECT_EQ(apply({}).dateStampValue, 1) << "without the tool the stamp may show";
  // The radius at full resolution is twice the preview's 50, although the clarity is now 1 instead
  // of 2.
  apply({tool("CLARITY", 1, 0, 2)}, false);
  EXPECT_EQ(num(*state.clarityCoreImage, "inputRadius"), 100);
}

TEST_F(ChainTest, WarmthAndTintPairing) {
  // Each warmth tool is paired with its tint tool into one neutral. The target's first number is
  // the tint tool's default and not the warmth tool's, so the POST-TINT default of 1 gives (1, 0).
  apply({tool("PRE-WARMTH", 5200, 6500, 12000), tool("PRE-TINT", 12, 0, 100), tool("POST-WARMTH", 7000, 6000, 12000),
         tool("POST-TINT", -5, 1, 100)});
  EXPECT_EQ(state.warmthCurrentValue, 5200);
  EXPECT_EQ(state.tintCurrentValue, 12);
  EXPECT_EQ(vec(*state.warmthCoreImage, "inputNeutral"), (img::Vector{5200, 12}));
  EXPECT_EQ(vec(*state.warmthCoreImage, "inputTargetNeutral"), (img::Vector{0, 0})) << "the later tool's default";
  EXPECT_EQ(vec(*state.warmthCoreImageOut, "inputNeutral"), (img::Vector{7000, -5}));
  EXPECT_EQ(vec(*state.warmthCoreImageOut, "inputTargetNeutral"), (img::Vector{1, 0}));
  // This list has no tint tool, so the 12 can only come from tintCurrentValue, which the previous
  // call left in the state. The -5 of POST-TINT is not carried over.
  apply({tool("POST-WARMTH", 7100, 6000, 12000)});
  EXPECT_EQ(vec(*state.warmthCoreImageOut, "inputNeutral"), (img::Vector{7100, 12})) << "paired with the pre-tint";
}

TEST_F(ChainTest, SharpenRadiiOnBothSides) {
  // The left range turns sharpening into a blur whose radius is the tool's value: 3 in the preview
  // and 3 * 400 / 200 = 6 at full resolution.
  QELTool soften = tool("SHARPEN", 3);
  soften.useLeftRange = true;
  EXPECT_TRUE(apply({soften}, true).sharpenSoftening);
  EXPECT_EQ(num(*state.blurCoreImage, "inputRadius"), 3);
  apply({soften}, false);
  EXPECT_EQ(num(*state.blurCoreImage, "inputRadius"), 6) << "scaled by the large / viewport width";
  // For a video the same value gives a wider blur, 10.5 in place of 3, even in the preview.
  state.isVideo = true;
  apply({soften}, true);
  EXPECT_EQ(num(*state.blurCoreImage, "inputRadius"), 10.5);
  state.isVideo = false;

  device::setMainScreen({400, 800, 2, 2, device::Idiom::Phone});
  EXPECT_EQ(apply({tool("SHARPEN", 0.7f)}, true).sharpenAmount, 0.7f);
  EXPECT_EQ(num(*state.unsharpMaskCoreImage, "inputRadius"), 2);
  EXPECT_NEAR(num(*state.unsharpMaskCoreImage, "inputIntensity"), 0.7, 1e-6);
  // Full resolution: the radius grows with the large picture's long side (400) over twice
  // the screen's width in points, the classified screen's once there is one, else the
  // main screen's.
  const double classified = sharedDeviceTypeManager().widthOfScreen;
  // Zero stands for a screen not yet classified, so the main screen's 400 points count: 400 / (2 *
  // 400) * 2 = 1. With 375 points below, it is 400 / 750 * 2, about 1.07.
  sharedDeviceTypeManager().widthOfScreen = 0;
  apply({tool("SHARPEN", 0.7f)}, false);
  EXPECT_NEAR(num(*state.unsharpMaskCoreImage, "inputRadius"), 400.0 / 800 * 2, 1e-6);
  sharedDeviceTypeManager().widthOfScreen = 375;
  apply({tool("SHARPEN", 0.7f)}, false);
  EXPECT_NEAR(num(*state.unsharpMaskCoreImage, "inputRadius"), 400.0 / 750 * 2, 1e-6);
  // The manager is shared beyond this test, so its width is put back for whatever runs next.
  sharedDeviceTypeManager().widthOfScreen = classified;
}

// The blur is the tool's value times the long side of the picture in use: 0.01 * 200 = 2 in the
// preview, 0.01 * 400 = 4 at full resolution and 0.01 * 1920 = 19.2 for the video frame. The flag
// is raised only for the video with a value off its default.
TEST_F(ChainTest, LensReferenceSizesAndTheVideoSwitch) {
  EXPECT_FALSE(apply({tool("VINTAGE LENS", 0.01f)}, true).lensFlag);
  EXPECT_NEAR(num(lens, "inputBlur"), 2.0, 1e-5) << "photos: the viewport copy's long side";
  apply({tool("VINTAGE LENS", 0.01f)}, false);
  EXPECT_NEAR(num(lens, "inputBlur"), 4.0, 1e-5) << "full resolution: the large picture's";
  state.isVideo = true;
  state.avAssetFrameSize = {1920, 1080};
  EXPECT_TRUE(apply({tool("VINTAGE LENS", 0.01f)}).lensFlag);
  EXPECT_NEAR(num(lens, "inputBlur"), 19.2, 1e-4);
  EXPECT_FALSE(apply({tool("VINTAGE LENS", 0)}).lensFlag) << "at its default a video skips the lens";
}

TEST_F(ChainTest, RawToolsMoveOnlyTheDecoder) {
  state.isRAWMode = true;
  auto raw = std::make_shared<FakeRaw>();
  // The test and the state share one decoder object, so what the chain sets can be read back
  // through `raw`.
  state.rawFilter = raw;
  apply({tool("BRIGHTNESS", 0.3f)});  // the exposure curve as it was
  // Remembered after a first call in RAW mode, so that the second call, with other values, can be
  // shown to leave both filters untouched.
  const img::Vector before = vec(*state.exposureCoreImage, "inputPoint1");
  const img::Vector warmthBefore = vec(*state.warmthCoreImage, "inputNeutral");
  apply({tool("BRIGHTNESS", 0.8f), tool("CONTRAST", 0.4f), tool("PRE-WARMTH", 4800, 5000, 9000), tool("PRE-TINT", 7)});
  EXPECT_NEAR(raw->number(kRawExposureKey), 0.8, 1e-6);
  EXPECT_NEAR(raw->number(kRawBiasKey), 0.4, 1e-6);
  EXPECT_EQ(state.originalTemperature, 4800);
  EXPECT_EQ(state.originalTint, 7);
  EXPECT_EQ(vec(*state.exposureCoreImage, "inputPoint1"), before);
  EXPECT_EQ(vec(*state.warmthCoreImage, "inputNeutral"), warmthBefore);
}

TEST(RawPreview, DecoderScaleFollowsTheViewportAndTheCrop) {
  // The height decides here: 779 / 4000 = 0.19475, just below the width's 1169 / 6000 = 0.19483.
  const RawPreviewGeometry plain = rawPreviewGeometry({1169, 779}, {6000, 4000}, CropGeometry{});
  EXPECT_FLOAT_EQ(plain.scale, 0.19475f);
  CropGeometry crop;
  crop.wasImageCroppedOrRotated = true;
  crop.angleScaleProperty = 1.1f;
  crop.rectSizeProperty = {3000, 2000};
  const RawPreviewGeometry cropped = rawPreviewGeometry({1169, 779}, {6000, 4000}, crop);
  // With a crop the scale is measured against the crop's rectangle and multiplied by the angle
  // scale. The width gives 0.42863; the height would give 0.42845, which the tolerance of 1e-4
  // tells apart.
  EXPECT_NEAR(cropped.scale, 1.1 * 1169 / 3000, 1e-4);
  EXPECT_NEAR(cropped.scale, 0.4286, 1e-4);
  EXPECT_EQ(cropped.enlargement, 0) << "no extra enlargement";
}

TEST_F(ChainTest, BypassBaseImagesAndTheStampRule) {
  state.enableProcessingPipeline = false;
  // Switched off, the chain has nothing to return without a frame. A frame handed in comes back as
  // the same node, so no filter was put on top of it.
  EXPECT_FALSE(processCoreImageFiltersInnerFunction(true, state, {}, false));
  const img::Image frame = img::Image::fromBitmap(grey(64, 48));
  EXPECT_EQ(processCoreImageFiltersInnerFunction(true, state, frame, false).node(), frame.node());
  state.enableProcessingPipeline = true;

  state.qelToolContainer = QELToolContainer{{tool("BRIGHTNESS", 0), tool("DATE STAMP", 1)}};
  // With no frame given, the flag picks the base image: the viewport copy for a preview, the large
  // picture otherwise.
  EXPECT_EQ(processCoreImageFiltersInnerFunction(true, state, {}, false).extent(), (img::Rect{0, 0, 200, 150}));
  EXPECT_EQ(processCoreImageFiltersInnerFunction(false, state, {}, false).extent(), (img::Rect{0, 0, 400, 300}));

  // A white stamp screened over the picture whitens it, unless the value is not 1.
  state.useTimestamp = true;
  state.timeStampImage = grey(200, 150, 255);
  // Renders the preview and returns the red byte of pixel (100, 75). Screening with white gives
  // 255 over any base, while the grey below starts at 128.
  const auto centre = [&](float stampValue) {
    state.qelToolContainer = QELToolContainer{{tool("DATE STAMP", stampValue)}};
    const auto b = state.context->render(processCoreImageFiltersInnerFunction(true, state, {}, false), {0, 0, 200, 150});
    return int(b->row(75)[4 * 100]);
  };
  EXPECT_EQ(centre(1), 255);
  EXPECT_LT(centre(0.5f), 200);

  // RAW sessions develop from the decoder; without one the render gives nothing.
  state.isRAWMode = true;
  state.makeContext(true);
  // The decoder is not set yet, and the ordinary base images, though present, are not used in its
  // place.
  EXPECT_FALSE(processCoreImageFiltersInnerFunction(true, state, {}, false));
  state.rawFilter = std::make_shared<FakeRaw>();
  state.unprocessedImageLarge = grey(6000 / 10, 4000 / 10);  // only its size counts here
  // The scale comes from the two bitmaps' sizes, 117 / 600 = 0.195, and the decoder then delivers
  // 6000 * 0.195 = 1170 pixels across.
  state.unprocessedImage = grey(117, 78);
  const img::Image preview = processCoreImageFiltersInnerFunction(true, state, {}, false);
  ASSERT_TRUE(preview);
  EXPECT_NEAR(preview.extent().width, 6000 * 0.195, 1.0);
}

TEST_F(ChainTest, TheShippedToolsAtTheirDefaultsLeaveThePictureAlone) {
  // The tint tools give their filter a target neutral of (0 K, 0): no light at all, which
  // the white-balance filter reads as its default light, so nothing changes.
  std::optional<QELToolContainer> tools;
  ASSERT_EQ(deserialiseTools(tools, false, false), DocumentLoad::Replaced);
  state.qelToolContainer = tools;
  state.unprocessedImage = img::Bitmap::make(200, 150, img::PixelFormat::RGBA8);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      // Each channel has its own gradient, so a shift in colour or position shows where flat grey
      // could hide it. Values run from 0 to 200 and never wrap round a byte.
      std::uint8_t* p = state.unprocessedImage.row(y) + 4 * x;
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y + 50), p[2] = std::uint8_t(200 - x / 2), p[3] = 255;
    }
  const auto out = state.context->render(processCoreImageFiltersInnerFunction(true, state, {}, false), {0, 0, 200, 150});
  ASSERT_TRUE(out);
  // Samples every seventh row and column and allows a difference of 2 for rounding in the chain.
  // The first pixel that is further off ends the test.
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 200; x += 7)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(out->row(y)[4 * x + c], state.unprocessedImage.row(y)[4 * x + c], 2) << x << "," << y << " " << c;
}
