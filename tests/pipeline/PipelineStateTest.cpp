/*
 * Drives PipelineStateManager from creation through reset, setup defaults and context choice to
 * the loading of a video. The tests set public fields by hand, call a method and read the fields
 * back, because the results are left on the object. Video loading depends on isVideo being set
 * beforehand, and resetForSession restores the per-session fields but leaves the random number
 * alone. The loading test makes a real clip and imports it into a photo library, so that the image
 * manager can find it by identifier.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "pipeline/PipelineStateManager.h"
#include "platform/photos/Importer.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

using namespace orvane;

// A slot pairs a pointer to a member with the filter name expected there, so one loop can reach
// the fields without naming them.
TEST(PipelineState, MakesTheThirtyTwoFiltersOnceInTableOrder) {
  PipelineStateManager state;
  const auto& slots = PipelineStateManager::filterSlots();
  ASSERT_EQ(slots.size(), 32u);
  std::set<const img::Filter*> distinct;
  for (const auto& slot : slots) {
    const FilterPtr& filter = state.*slot.field;
    // This has to be an assert, since the next line dereferences the pointer.
    ASSERT_TRUE(filter) << slot.filterName;
    EXPECT_EQ(filter->name(), slot.filterName);
    distinct.insert(filter.get());
  }
  // If two slots led to one filter object, the same address would go in twice and the set would
  // stop at 31.
  EXPECT_EQ(distinct.size(), 32u) << "every field its own object";
  EXPECT_EQ(std::string(slots.front().filterName), "CIToneCurve");
  EXPECT_EQ(std::string(slots.back().filterName), "CIGaussianBlur");
  EXPECT_EQ(state.WhatsNewResolvedNotification, "WhatsNewStatuCanBeCheckedNotification");
  EXPECT_EQ(state.imageProcessingQueue.label(), "com.QEL.ImageProcessingQueue");
}

TEST(PipelineState, EverySessionStartsFromTheSameValues) {
  PipelineStateManager state;
  const auto expectSessionStart = [](const PipelineStateManager& s) {
    EXPECT_EQ(s.feedbackMode, -1);
    EXPECT_FALSE(s.currentLookupName);
    EXPECT_EQ(s.grainTextureScaleCached, -1);
    EXPECT_EQ(s.currentlySelectedFilmCategory, -1);
    EXPECT_EQ(s.previousCategoryId, -1);
    EXPECT_TRUE(s.unprocessedImage.empty() && s.unprocessedImageLarge.empty() && s.timeStampImage.empty());
    EXPECT_FALSE(s.dustTexturePreparedCached);
    EXPECT_FALSE(s.useTimestamp || s.isBWFilterApplied || s.didCropHappenForGrain || s.wasCropCancelledForGrain);
  };
  // The first reset runs on a new object and the later one on a used object; both must end in the
  // same values.
  state.resetForSession();
  expectSessionStart(state);

  // A session leaves its marks; the next one starts clean all the same.
  state.currentLookupName = "neg_kiteday100.png";
  state.grainTextureScaleCached = 3.5f;
  state.currentlySelectedFilmCategory = 3;
  state.previousCategoryId = 2;
  state.feedbackMode = 4;
  state.useTimestamp = state.isBWFilterApplied = true;
  state.unprocessedImage = img::Bitmap::make(4, 4, img::PixelFormat::RGBA8);
  state.randomNumber = 77;
  state.resetForSession();
  expectSessionStart(state);
  EXPECT_EQ(state.randomNumber, 77) << "the grain seed is kept";

  // Setup is a separate step from the reset. Of the values checked here, the dust texture name is
  // the one taken from the argument.
  state.applySetupDefaults("Dust&Scratches_1_3.png");
  EXPECT_EQ(state.defaultLookupName, "lookup.png");
  EXPECT_EQ(state.defaultDisplayLookupName, "None");
  EXPECT_EQ(state.unsharpMaskInputRadius, 2);
  EXPECT_EQ(state.warmthCurrentValue, 6500);
  EXPECT_EQ(state.tintCurrentValue, 0);
  EXPECT_EQ(state.dustTextureName, "Dust&Scratches_1_3.png");
  EXPECT_TRUE(state.enableProcessingPipeline);
  EXPECT_TRUE(img::FilterRegistry::isRegistered("GrainMetalFilter"));
  EXPECT_TRUE(img::FilterRegistry::isRegistered("TransverseChromaticAberration"));
  // The registry is reached through static calls and not through state, so a further filter
  // registered under this category elsewhere in the process would also change the count.
  EXPECT_EQ(img::FilterRegistry::names("Custom Filters").size(), 2u);

  state.makeContext(true);
  EXPECT_EQ(state.colorSpace, img::ColorSpace::LinearSRGB);
  EXPECT_EQ(state.context->options().workingSpace, img::WorkingSpace::LinearSRGB);
  EXPECT_EQ(state.context->options().workingFormat, img::WorkingFormat::RGBAf);
  // A second call replaces the context and must move colorSpace along with it, or the two would
  // disagree about being linear.
  state.makeContext(false);
  EXPECT_EQ(state.colorSpace, img::ColorSpace::SRGB);
  EXPECT_EQ(state.context->options().workingSpace, img::WorkingSpace::DeviceRGB);
}

TEST(PipelineState, TheSharedInstanceIsMadeOnceUnderConcurrentFirstCalls) {
  // launch::async forces separate threads. Under the default policy the calls could be deferred
  // and run one after another inside get(), which would test no race.
  std::vector<std::future<PipelineStateManager*>> calls;
  for (int i = 0; i < 8; ++i)
    calls.push_back(std::async(std::launch::async, [] { return &sharedPipelineStateManager(); }));
  std::set<PipelineStateManager*> seen;
  for (auto& c : calls) seen.insert(c.get());
  EXPECT_EQ(seen.size(), 1u);
}

TEST(PipelineState, VideoOrientationFromTheTrackTransform) {
  struct Case {
    media::PreferredTransform t;
    int previous, expected;
  };
  // In the four quarter-turn rows the previous value differs from the expected one (3 to 0, then 0
  // to 1, 2 and 3), so a function that merely returned its second argument would fail them.
  const Case cases[] = {
      {{0, 1, -1, 0, 0, 0}, 3, 0}, {{0, -1, 1, 0, 0, 0}, 0, 1}, {{-1, 0, 0, -1, 0, 0}, 0, 2},
      {{1, 0, 0, 1, 0, 0}, 0, 3},  {{0, 0, 0, 0, 0, 0}, 2, 2},  // no track: unchanged
      {{0.7, 0.7, -0.7, 0.7, 0, 0}, 1, 1},                      // not a quarter turn: unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(PipelineStateManager::videoOrientationFor(c.t, c.previous), c.expected);
}

TEST(PipelineState, LoadsTheVideoOfAVideoSessionOnly) {
  EXPECT_FALSE(PipelineStateManager::isAssetAVideo(nullptr));
  photos::Asset photo, video, other;
  photo.mediaType = photos::MediaType::Image, video.mediaType = photos::MediaType::Video;
  // A raw value of 3 shows that the test is for equality with Video and not for being something
  // other than Image.
  other.mediaType = photos::MediaType(3);
  EXPECT_FALSE(PipelineStateManager::isAssetAVideo(&photo));
  EXPECT_FALSE(PipelineStateManager::isAssetAVideo(&other));
  EXPECT_TRUE(PipelineStateManager::isAssetAVideo(&video));

  testing_support::TempDir dir;
  const auto clip = media_test::makeClip(dir, "clip.mov", media_test::kVideoAndAudio, "-c:v libx264");
  auto library = photos::Library::open(dir / "PhotoLibrary");
  const auto report = photos::importFiles(*library, {clip});
  const photos::Asset asset = *library->asset(report.entries.at(0).localIdentifier);
  photos::ImageManager images(library);

  PipelineStateManager state;
  // The asset is a video, yet nothing is loaded: the session's isVideo flag decides, not the
  // asset's media type.
  state.initVideoAsset(&asset, nullptr, &images);  // a photo session
  EXPECT_FALSE(state.avAsset);
  EXPECT_FALSE(state.regenerateTimestampForVideo);

  state.isVideo = true;
  state.initVideoAsset(&asset, nullptr, &images);
  ASSERT_TRUE(state.avAsset);
  EXPECT_EQ(state.avAssetFrameSize, (img::Size{320, 240}));
  EXPECT_EQ(state.videoOrientation, 3);  // the identity transform
  EXPECT_TRUE(state.regenerateTimestampForVideo);

  // A handed-over movie: loaded, then the hand-off files are let go.
  PipelineStateManager handed;
  handed.isVideo = true;
  bool cleaned = false;
  // The callback sets a local that is checked straight after the call, so it must have run before
  // initVideoAsset returns.
  handed.initVideoAsset(nullptr, media::Asset::open(clip), nullptr, [&] { cleaned = true; });
  EXPECT_TRUE(cleaned);
  EXPECT_EQ(handed.avAssetFrameSize, (img::Size{320, 240}));

  // Nothing delivered: no track, a zero frame size, the orientation kept.
  PipelineStateManager missing;
  missing.isVideo = true;
  // A 2 can be told apart from the 3 that loading this clip gives, so the check below shows that
  // the value was kept.
  missing.videoOrientation = 2;
  photos::Asset gone = asset;
  gone.localIdentifier = "00000000-0000-4000-8000-000000000000/L0/001";
  missing.initVideoAsset(&gone, nullptr, &images);
  EXPECT_FALSE(missing.avAsset);
  EXPECT_EQ(missing.avAssetFrameSize, (img::Size{0, 0}));
  EXPECT_EQ(missing.videoOrientation, 2);
}
