// The video preview on the real phone movie: its frames against the export's chain, the
// paused frame taking a new look and compare, the loop, and a movie that cannot be read.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "editor/FormatInterval.h"
#include "editor/VideoPreview.h"
#include "pipeline/FilterChain.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"
#include "platform/media/AssetReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

using namespace orvane;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* kMovie = "VID_20191220_170832.mp4";  // 1920 x 1080, 1.5 s, with sound
// 640 x 480 fits the movie at 640 x 360: a third of its size, so that the export's frame
// scaled down is a plain 3 x 3 average.
const img::Size kViewport{640, 480};

void setSlider(QELToolContainer& tools, const char* name, int position) {
  QELTool* tool = toolNamed(&tools, name);
  ASSERT_NE(tool, nullptr) << name;
  tool->currentValue = HelperManager::convertUIMeasureToFilterValue(*tool, position, false, false);
}

// A video session as the editor sets it up, with a look of a film, fade, vignette, warmth
// and the date stamp.
struct VideoSession {
  PipelineStateManager state;
  std::shared_ptr<media::Asset> asset;

  explicit VideoSession(const fs::path& movie) {
    std::optional<QELToolContainer> tools;
    deserialiseTools(tools, true, true);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.isVideo = true;
    state.useTimestamp = true;
    state.timestampSwitchState = true;
    asset = media::Asset::open(movie);
    state.initVideoAsset(nullptr, asset, nullptr, {});
    state.currentLookupName = "neg_kiteday100.png";
    if (tools) {
      setSlider(*tools, "STRENGTH", 80);
      setSlider(*tools, "FADE", 30);
      setSlider(*tools, "VIGNETTE", 40);
      setSlider(*tools, "POST-WARMTH", 30);
    }
    state.qelToolContainer = tools;
  }
};

// Collects what the preview reports.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  int frames = 0;
  std::string failure;

  VideoPreview::Callbacks callbacks() {
    return {[this] {
              std::lock_guard lock(mutex);
              ++frames;
              changed.notify_all();
            },
            [this](const std::string& why) {
              std::lock_guard lock(mutex);
              failure = why;
              changed.notify_all();
            }};
  }
  template <class Condition>
  bool waitFor(Condition condition, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return condition(*this); });
  }
};

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The frame at `seconds` as the export decodes it (full size), or at `size`.
img::Bitmap decodedFrame(const media::Asset& asset, double seconds, img::Size size = {}) {
  auto reader = media::AssetReader::create(asset);
  if (!reader || !reader->addVideoOutput()) return {};
  reader->setVideoOutputSize(int(size.width), int(size.height));
  if (!reader->startReading()) return {};
  while (auto sample = reader->copyNextVideoSample())
    if (std::abs(sample->presentationTime.seconds() - seconds) < 1e-3) return sample->pixelBuffer;
  return {};
}

// The export's per-frame step: the chain over the full frame, rendered at its size.
img::Bitmap exportChainFrame(PipelineStateManager& state, const img::Bitmap& frame) {
  const img::Image processed =
      HelperManager::processCoreImageFiltersInnerFunction(true, state, img::Image::fromBitmap(frame), false);
  img::Bitmap output = img::Bitmap::make(frame.width(), frame.height(), img::PixelFormat::BGRA8);
  state.context->render(processed, {0, 0, double(frame.width()), double(frame.height())}, output);
  return output;
}

img::Bitmap averagedDown(const img::Bitmap& big, int factor) {
  img::Bitmap small = img::Bitmap::make(big.width() / factor, big.height() / factor, img::PixelFormat::BGRA8);
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx) sum += big.row(y * factor + dy)[(x * factor + dx) * 4 + c];
        small.row(y)[x * 4 + c] = std::uint8_t((sum + factor * factor / 2) / (factor * factor));
      }
  return small;
}

struct Difference {
  double mean = 0;          // mean absolute difference of the colour channels, in levels
  double farFraction = 0;   // share of samples more than 24 levels apart
};

// Over the whole pictures, or over the part `region` (x, y, width, height as shares of the
// picture's sides, y from the top).
Difference compare(const img::Bitmap& a, const img::Bitmap& b, img::Rect region = {0, 0, 1, 1}) {
  Difference d;
  if (a.width() != b.width() || a.height() != b.height()) return {255, 1};
  std::size_t samples = 0, far = 0;
  double sum = 0;
  const int x0 = int(region.x * a.width()), x1 = int((region.x + region.width) * a.width());
  const int y0 = int(region.y * a.height()), y1 = int((region.y + region.height) * a.height());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const int delta = std::abs(int(a.row(y)[x * 4 + c]) - int(b.row(y)[x * 4 + c]));
        sum += delta;
        far += delta > 24;
        ++samples;
      }
  d.mean = sum / double(samples);
  d.farFraction = double(far) / double(samples);
  return d;
}

// The largest difference between a pixel's colour channels, averaged over the picture.
double colourfulness(const img::Bitmap& b) {
  double sum = 0;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      const std::uint8_t* p = b.row(y) + x * 4;
      sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    }
  return sum / (double(b.width()) * b.height());
}

}  // namespace

TEST(VideoPreview, FramesFitTheViewportInTheMoviesOwnOrientationAndAreNeverEnlarged) {
  struct Case {
    img::Size movie, viewport;
    int quarterTurns;
    img::Size expected;
  } cases[] = {
      {{1920, 1080}, {1280, 720}, 0, {1280, 720}},
      {{1920, 1080}, {640, 480}, 0, {640, 360}},
      {{3840, 2160}, {1280, 960}, 0, {1280, 720}},
      {{1920, 1080}, {720, 1280}, 1, {1280, 720}},  // a portrait phone movie in a portrait viewport
      {{1920, 1080}, {1280, 720}, 3, {720, 405}},   // ... in a landscape one
      {{568, 320}, {2000, 2000}, 0, {568, 320}},
      {{1920, 1080}, {0, 0}, 0, {1920, 1080}},      // no viewport yet: the movie's size
  };
  for (const Case& c : cases)
    EXPECT_EQ(VideoPreview::fittedFrameSize(c.movie, c.viewport, c.quarterTurns), c.expected)
        << c.movie.width << "x" << c.movie.height << " in " << c.viewport.width << "x" << c.viewport.height;
}

TEST(VideoPreview, TheTimeLabelShowsMinutesAndSecondsBelowAnHourAndHoursFromOne) {
  EXPECT_EQ(FormatInterval(5000), "00:05");
  EXPECT_EQ(FormatInterval(5999), "00:05");
  EXPECT_EQ(FormatInterval(3599999), "59:59");
  EXPECT_EQ(FormatInterval(3600000), "01:00:00");
  EXPECT_EQ(FormatInterval(3600000 + 61000), "01:01:01");
  EXPECT_EQ(FormatInterval(-20), "00:00");
}

TEST(VideoPreview, AShownFrameIsTheExportsFrameForTheSameLookAtTheViewportSize) {
  const auto movie = testing_support::testMedia(kMovie);
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia(kMovie);
  VideoSession session(*movie);
  ASSERT_TRUE(session.asset);
  Events events;
  VideoPreview preview(session.state, session.asset, kViewport, events.callbacks());
  ASSERT_TRUE(events.waitFor([](Events& e) { return e.frames > 0; }));
  const VideoPreview::Frame shown = preview.latestFrame();
  ASSERT_EQ(shown.image.width(), 640);
  ASSERT_EQ(shown.image.height(), 360);

  // The export's frame at the same time with the same look, scaled to the same size.
  VideoSession exporting(*movie);
  const img::Bitmap full = decodedFrame(*exporting.asset, shown.time.seconds());
  ASSERT_EQ(full.width(), 1920);
  const img::Bitmap expected = averagedDown(exportChainFrame(exporting.state, full), 3);
  const Difference d = compare(shown.image, expected);
  EXPECT_LT(d.mean, 2.5);
  EXPECT_LT(d.farFraction, 0.01);
  // The date stamp (bottom right) is there, at the same place and size.
  const Difference stamp = compare(shown.image, expected, {0.6, 0.8, 0.4, 0.2});
  EXPECT_LT(stamp.mean, 2.5);
  EXPECT_LT(stamp.farFraction, 0.005);
  // The same frame without the look is far off: the comparison sees a lost look.
  EXPECT_GT(compare(shown.image, averagedDown(full, 3)).mean, 8);
}

TEST(VideoPreview, APausedFrameTakesANewLookAndCompareShowsTheOriginal) {
  const auto movie = testing_support::testMedia(kMovie);
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia(kMovie);
  VideoSession session(*movie);
  Events events;
  VideoPreview preview(session.state, session.asset, kViewport, events.callbacks());
  ASSERT_TRUE(events.waitFor([](Events& e) { return e.frames > 0; }));
  EXPECT_EQ(preview.rate(), 0) << "a new preview waits on its first frame";
  const VideoPreview::Frame before = preview.latestFrame();
  ASSERT_GT(colourfulness(before.image), 10);

  // No saturation: the refreshed frame is grey, and still the same frame.
  setSlider(*session.state.qelToolContainer, "SATURATION", -100);
  int seen = events.frames;
  preview.refreshCurrentFrame();
  ASSERT_TRUE(events.waitFor([&](Events& e) { return e.frames > seen; }));
  const VideoPreview::Frame grey = preview.latestFrame();
  EXPECT_LT(colourfulness(grey.image), 2);
  EXPECT_EQ(grey.time.seconds(), before.time.seconds());

  seen = events.frames;
  preview.setShowsOriginal(true);
  ASSERT_TRUE(events.waitFor([&](Events& e) { return e.frames > seen; }));
  const img::Bitmap original = decodedFrame(*session.asset, before.time.seconds(), {640, 360});
  EXPECT_LT(compare(preview.latestFrame().image, original).mean, 0.01);

  seen = events.frames;
  preview.setShowsOriginal(false);
  ASSERT_TRUE(events.waitFor([&](Events& e) { return e.frames > seen; }));
  EXPECT_LT(colourfulness(preview.latestFrame().image), 2);
  EXPECT_EQ(preview.rate(), 0);
}

TEST(VideoPreview, PlaysToTheEndAndOnFromTheStartAndPauseHoldsTheFrame) {
  const auto movie = testing_support::testMedia(kMovie);
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia(kMovie);
  VideoSession session(*movie);
  Events events;
  VideoPreview preview(session.state, session.asset, kViewport, events.callbacks());
  ASSERT_TRUE(events.waitFor([](Events& e) { return e.frames > 0; }));
  preview.play();
  EXPECT_EQ(preview.rate(), 1);
  // Past the end (1.6 s) and back to the start, still playing and showing frames of the
  // new pass. (Timed by the clock: a busy machine may drop frames on the way.)
  ASSERT_TRUE(eventually([&] { return preview.currentTime().seconds() > 1.0; }));
  ASSERT_TRUE(eventually([&] { return preview.currentTime().seconds() < 0.5; }));
  EXPECT_EQ(preview.rate(), 1);
  const std::int64_t shownBeforeLoop = preview.framesShown();
  ASSERT_TRUE(eventually([&] {
    return preview.framesShown() > shownBeforeLoop && preview.latestFrame().time.seconds() < 1.0;
  }));

  preview.pause();
  EXPECT_EQ(preview.rate(), 0);
  const media::Time pausedAt = preview.currentTime();
  const double frameTime = preview.latestFrame().time.seconds();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(preview.currentTime().seconds(), pausedAt.seconds());
  EXPECT_EQ(preview.latestFrame().time.seconds(), frameTime);
}

TEST(VideoPreview, AMovieThatCannotBeReadReportsWhy) {
  const auto movie = testing_support::testMedia(kMovie);
  if (!movie) GTEST_SKIP() << testing_support::missingTestMedia(kMovie);
  testing_support::TempDir dir;
  const fs::path copy = dir.path() / "broken.mp4";
  fs::copy_file(*movie, copy);
  VideoSession session(copy);
  ASSERT_TRUE(session.asset);
  // The file is damaged after it was opened (a hand-off file replaced, a disk gone).
  std::ofstream(copy, std::ios::trunc) << "not a movie any more";
  Events events;
  VideoPreview preview(session.state, session.asset, kViewport, events.callbacks());
  ASSERT_TRUE(events.waitFor([](Events& e) { return !e.failure.empty(); }));
  EXPECT_EQ(events.frames, 0);
  EXPECT_EQ(preview.rate(), 0);
  preview.play();
  EXPECT_EQ(preview.rate(), 0) << "a failed movie does not start";
}
