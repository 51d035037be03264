// Video exports of clips the tests make: the frames kept by the cinematic thinning, the
// encoder settings, the rotation, clips without audio, the library save and the
// temporary directory per mode. Output files are read back with ffprobe.
#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "output/KeyedArchive.h"
#include "output/VideoExportModule.h"
#include "output/VideoExportSettings.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"
#include "platform/foundation/Paths.h"
#include "platform/photos/ChangeRequest.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using testing_support::commandOutput;

// The presentation times of the movie's video frames, in seconds.
std::vector<double> frameTimes(const fs::path& movie) {
  // ffprobe prints one packet time per line in stored order, which is decoding order. Where the
  // encoder reorders frames, that differs from the order of presentation, hence the sort below.
  // Blank lines are skipped because std::stod throws on an empty string.
  std::istringstream in(commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" +
                            movie.string() + "'"));
  std::vector<double> times;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) times.push_back(std::stod(line));
  std::sort(times.begin(), times.end());
  return times;
}

// Gives the field's text as ffprobe prints it, less the trailing newline and commas. When no
// stream matches the selector nothing is printed and the result is empty, which is how the tests
// see that a movie has no audio.
std::string streamField(const fs::path& movie, const char* stream, const char* field) {
  std::string v = commandOutput(std::string("ffprobe -v error -select_streams ") + stream + " -show_entries stream=" + field +
                      " -of csv=p=0 '" + movie.string() + "'");
  while (!v.empty() && (v.back() == '\n' || v.back() == ',')) v.pop_back();
  return v;
}

// Joins what both finish callbacks report, so that a test waits for one type. The plain callback
// fills in mode 0 and leaves the identifier and the URL empty.
struct Outcome {
  bool success = false;
  std::string message, localIdentifier;
  fs::path url;
  int mode = -1;
};

// Hands the end of an export to the waiting test through a promise. A promise can be fulfilled
// once and gives out its future once, so each export needs its own Delegate; a second finish
// callback would throw std::future_error.
class Delegate final : public VideoExportModuleDelegate {
 public:
  std::vector<double> progress;
  void videoExportProgressUpdate(double p) override { progress.push_back(p); }
  void videoExportFinished(bool success, const std::string& message, const std::string&) override {
    result.set_value({success, message, "", {}, 0});
  }
  void videoExportFinishedWithModeId(bool success, const std::string& message, const std::string&, const std::string& id,
                                     const fs::path& url, int mode) override {
    result.set_value({success, message, id, url, mode});
  }
  std::promise<Outcome> result;
};

// The dropped numbers are 1-based. At 30 fps one frame in five goes, 30 * 4/5 = 24; at 25 fps one
// in 25; at 60 fps three in five, 60 * 2/5 = 24, as the pattern 2, 4, 5 repeats from frame 6 as 7,
// 9, 10.
TEST(CinematicThinning, DropsTheFramesThatMakeAnAverageOf24) {
  const auto dropped = [](float fps, int frames) {
    // The thinning is called without an object and its count carries over from call to call, so
    // each rate has to start from a reset.
    CinematicThinning::reset();
    std::vector<int> out;
    for (int i = 1; i <= frames; ++i)
      if (CinematicThinning::dropNextFrame(true, fps)) out.push_back(i);
    return out;
  };
  EXPECT_EQ(dropped(30, 20), (std::vector<int>{5, 10, 15, 20}));
  EXPECT_EQ(dropped(25, 50), (std::vector<int>{25, 50}));
  EXPECT_EQ(dropped(60, 12), (std::vector<int>{2, 4, 5, 7, 9, 10, 12}));
  CinematicThinning::reset();
  // With the first argument false no frame is dropped, although 50 frames at 30 fps would
  // otherwise lose ten.
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(CinematicThinning::dropNextFrame(false, 30));
}

// Checks the pure functions behind the encoder settings, without running an encoder. The rotation
// cases show that a turn keeps its four matrix terms and loses its translation, while a plain
// scaling gives the default transform.
TEST(VideoExportSettings, CodecsBitRatesAndRotations) {
  EXPECT_EQ(videoCodecForCode("280", false), media::VideoCodec::HEVC);
  EXPECT_EQ(videoCodecForCode("300", true), media::VideoCodec::H264) << "an A9 device encodes H.264";
  EXPECT_EQ(videoCodecForCode("500", false), media::VideoCodec::ProRes422);
  EXPECT_EQ(videoCodecForCode("", false), media::VideoCodec::HEVC);
  EXPECT_EQ(videoBitRateFactor("280", true), 2.25);
  EXPECT_EQ(videoBitRateFactor("400", true), 3);
  EXPECT_EQ(videoBitRateFactor("350", false), 0.75);
  // The factor applies to the video rate alone: 1000000 * 2.25 = 2250000, and the audio's 128000
  // is added unscaled. For ProRes the result is 0 whatever the rates are.
  EXPECT_EQ(videoAverageBitRate(media::VideoCodec::HEVC, 1000000, 2.25, 128000), 2378000);
  EXPECT_EQ(videoAverageBitRate(media::VideoCodec::ProRes422, 1000000, 1, 128000), 0);
  EXPECT_EQ(rotationForTrack({0, 1, -1, 0, 360, 0}), (media::PreferredTransform{0, 1, -1, 0, 0, 0}));
  EXPECT_EQ(rotationForTrack({0, -1, 1, 0, 0, 640}), (media::PreferredTransform{0, -1, 1, 0, 0, 0}));
  EXPECT_EQ(rotationForTrack({-1, 0, 0, -1, 640, 360}), (media::PreferredTransform{-1, 0, 0, -1, 0, 0}));
  EXPECT_EQ(rotationForTrack({0.5, 0, 0, 2, 0, 0}), media::PreferredTransform{});
}

// Gives each test a home directory, a photo library and a pipeline state of its own. A test
// adjusts the tools and the state first, then opens a clip and exports it. A fatal failure in
// SetUp keeps the test body from running.
struct VideoExportTest : testing_support::IsolatedHome {
  PipelineStateManager state;
  std::optional<QELToolContainer> tools;
  std::shared_ptr<photos::Library> library;

  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "library");
    ASSERT_TRUE(library);
    // Fills the fixture's tools, which setTool edits and open() passes on. Any result but Replaced
    // ends the set-up, since both rely on the optional holding a value.
    ASSERT_EQ(deserialiseTools(tools, true, false), DocumentLoad::Replaced);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.isVideo = true;
    state.cropRotateView = std::make_shared<StoredCrop>();
    state.videoExportOption = "400";
  }

  std::shared_ptr<media::Asset> open(const fs::path& clip) {
    auto asset = media::Asset::open(clip);
    // The session is started first and given the fixture's tools afterwards, so the export works
    // with these whatever the call left in the state. A setTool made after this point waits for
    // the next open().
    state.initVideoAsset(nullptr, asset, nullptr, {});
    state.qelToolContainer = tools;
    return asset;
  }

  // In the tools the next opened clip's session takes.
  void setTool(const char* name, float value, float second = 1) {
    // The name has to be one of the loaded document's tools, as the pointer is used at once.
    // Leaving out the third argument puts the second value back to 1.
    QELTool* t = toolNamed(&*tools, name);
    t->currentValue = value;
    t->currentValue2 = second;
  }

  // Exports and waits; `module` stays for the caller to inspect.
  Outcome exportClip(VideoExportModule& module, Delegate& delegate, const std::shared_ptr<media::Asset>& asset,
                     const fs::path& output, int mode = 0, std::optional<photos::Asset> picker = std::nullopt) {
    auto outcome = delegate.result.get_future();
    module.setupExportAndStart(asset, output, "Kiteday 100", picker, mode);
    // A finish callback that never comes ends in an exception after a minute, which gtest reports
    // as a failure, instead of a test run that hangs.
    if (outcome.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("stuck");
    return outcome.get();
  }

  // Exports to a file with no library behind the module. The static vectors keep each module and
  // its delegate alive after the return, so the pointer put in `kept` stays usable; as they hold
  // unique_ptrs, growing them moves no module.
  Outcome renderToFile(const fs::path& clip, const fs::path& output, VideoExportModule** kept = nullptr) {
    static std::vector<std::unique_ptr<VideoExportModule>> modules;  // inspected after the export
    static std::vector<std::unique_ptr<Delegate>> delegates;
    delegates.push_back(std::make_unique<Delegate>());
    modules.push_back(std::make_unique<VideoExportModule>(state, nullptr, delegates.back().get()));
    modules.back()->setFileOnly(true);
    if (kept) *kept = modules.back().get();
    return exportClip(*modules.back(), *delegates.back(), open(clip), output);
  }
};

// Exports one second of video at each rate. The frame count covers the whole second, and the times
// show which of the first 12 source frames are absent.
TEST_F(VideoExportTest, CinematicExportsKeepTheirFramesAtTheirTimes) {
  struct Case {
    int fps;
    std::vector<int> dropped;  // 1-based frame numbers within the first 12
    std::size_t kept;          // of one second
  };
  // Out of 30 frames six are dropped and out of 60 frames 36, which leaves 24 each time. At 25 fps
  // the only frame to go is number 25, beyond the 12 listed. The 20 fps clip keeps all its frames.
  for (const Case& c : {Case{30, {5, 10}, 24}, Case{25, {}, 24}, Case{60, {2, 4, 5, 7, 9, 10, 12}, 24}, Case{20, {}, 20}}) {
    const std::string name = "clip" + std::to_string(c.fps) + ".mp4";
    const fs::path clip = media_test::makeClip(home, name,
                                               "-f lavfi -i testsrc2=size=160x120:rate=" + std::to_string(c.fps) + ":duration=1",
                                               "-c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(clip.empty());
    // Set anew for each rate, because the run for a slow clip switches it off in the shared state.
    state.useCinematicFps = true;
    const fs::path out = home / ("out" + std::to_string(c.fps) + ".mov");
    const Outcome o = renderToFile(clip, out);
    ASSERT_TRUE(o.success) << o.message;
    const std::vector<double> times = frameTimes(out);
    EXPECT_EQ(times.size(), c.kept) << c.fps << " fps";
    // The kept frames keep the source's times: the dropped ones are missing from them.
    std::vector<int> kept;
    // Turns a time back into a 1-based source frame number. At 30 fps frame 6 is shown at 5/30 =
    // 0.1667 s, and 0.1667 * 30 rounds to 5, plus 1 is 6. Rounding absorbs the small error of the
    // movie's time scale.
    for (double t : times) kept.push_back(int(std::lround(t * c.fps)) + 1);
    for (int frame = 1; frame <= 12; ++frame) {
      const bool wasDropped = std::find(c.dropped.begin(), c.dropped.end(), frame) != c.dropped.end();
      // Compares absence with expectation both ways, so a frame kept by mistake fails as well as
      // one lost by mistake.
      EXPECT_EQ(std::find(kept.begin(), kept.end(), frame) == kept.end(), wasDropped) << c.fps << " fps, frame " << frame;
    }
    if (c.fps < 25) {
      EXPECT_FALSE(state.useCinematicFps) << "switched off below 25 fps";
    }
  }
}

TEST_F(VideoExportTest, EncoderSettingsRotationAndAudio) {
  // Fine grain with "280": HEVC at 2.25 times the source's video rate plus its audio rate.
  const fs::path clip = media_test::makeClip(home, "clip.mp4", media_test::kVideoAndAudio, "-c:v libx264 -pix_fmt yuv420p -c:a aac");
  ASSERT_FALSE(clip.empty());
  state.videoExportOption = "280";
  // Has to come before renderToFile, which passes the tools on when it opens the clip.
  setTool("GRAIN", 0.5f, 0.8f);
  VideoExportModule* module = nullptr;
  Outcome o = renderToFile(clip, home / "fine-grain-2.mov", &module);
  ASSERT_TRUE(o.success) << o.message;
  // The state still holds the clip that was opened last, so these are the source's tracks and not
  // the exported movie's.
  const media::Track* video = state.avAsset->firstTrack(media::Track::Type::Video);
  const media::Track* audio = state.avAsset->firstTrack(media::Track::Type::Audio);
  EXPECT_EQ(module->videoSettings().codec, media::VideoCodec::HEVC);
  // Repeats the conversions to float and the final truncation, so that the rates can be compared
  // exactly.
  EXPECT_EQ(module->videoSettings().averageBitRate,
            std::int64_t(float(video->estimatedDataRate) * 2.25 + float(audio->estimatedDataRate)));
  EXPECT_EQ(streamField(home / "fine-grain-2.mov", "v:0", "codec_name"), "hevc");
  EXPECT_EQ(streamField(home / "fine-grain-2.mov", "a:0", "codec_name"), "aac");
  EXPECT_EQ(streamField(home / "fine-grain-2.mov", "a:0", "sample_rate"), "44100");
  EXPECT_EQ(streamField(home / "fine-grain-2.mov", "a:0", "channels"), "2");

  // ProRes: no bit rate.
  setTool("GRAIN", 0, 1);
  state.videoExportOption = "500";
  o = renderToFile(clip, home / "prores.mov", &module);
  ASSERT_TRUE(o.success) << o.message;
  EXPECT_EQ(module->videoSettings().averageBitRate, 0);
  EXPECT_EQ(streamField(home / "prores.mov", "v:0", "codec_name"), "prores");

  // A portrait phone clip: the rotation on the track, the pixels as they were; no audio.
  state.videoExportOption = "400";
  const fs::path portrait = media_test::makeClip(home, "portrait.mov", "-f lavfi -i testsrc2=size=320x240:rate=30:duration=1",
                                                 "-c:v libx264 -pix_fmt yuv420p -metadata:s:v:0 rotate=90");
  ASSERT_FALSE(portrait.empty());
  o = renderToFile(portrait, home / "portrait-out.mov", &module);
  ASSERT_TRUE(o.success) << o.message;
  EXPECT_FALSE(module->hasAudioChannel());
  // With no audio track nothing is added, and with this option and no grain the video rate is
  // taken once.
  EXPECT_EQ(module->videoSettings().averageBitRate,
            std::int64_t(float(state.avAsset->firstTrack(media::Track::Type::Video)->estimatedDataRate)));
  // Still the coded width of 320. Had the turn been drawn into the pixels, the frame would be 240
  // wide.
  EXPECT_EQ(streamField(home / "portrait-out.mov", "v:0", "width"), "320");
  EXPECT_EQ(streamField(home / "portrait-out.mov", "a", "codec_name"), "");
  EXPECT_EQ(media::Asset::open(home / "portrait-out.mov")->firstTrack(media::Track::Type::Video)->preferredTransform,
            media::Asset::open(portrait)->firstTrack(media::Track::Type::Video)->preferredTransform);
}

TEST_F(VideoExportTest, SavesToTheLibraryAndClearsTheTemporaryDirectoryPerMode) {
  const fs::path clip = media_test::makeClip(home, "clip.mp4", media_test::kVideoAndAudio, "-c:v libx264 -pix_fmt yuv420p -c:a aac");
  ASSERT_FALSE(clip.empty());
  for (int mode : {0, 2, 3, 4}) {
    Delegate delegate;
    // Declared after the delegate and so destroyed before it, which keeps the module's pointer to
    // the delegate valid for its whole life.
    VideoExportModule module(state, library, &delegate);
    const fs::path movie = VideoExportModule::outputURLForNewExport();
    const Outcome o = exportClip(module, delegate, open(clip), movie, mode);
    ASSERT_TRUE(o.success) << "mode " << mode << ": " << o.message;
    EXPECT_FALSE(delegate.progress.empty());
    EXPECT_NEAR(delegate.progress.back(), 1.0, 0.05);
    // The plain finish callback passes no identifier on, so for mode 0 it is read from the module.
    const std::string id = mode == 0 ? module.assetLocalIdentifier() : o.localIdentifier;
    const auto asset = library->asset(id);
    ASSERT_TRUE(asset) << "mode " << mode;
    EXPECT_EQ(asset->mediaType, photos::MediaType::Video);
    if (mode != 0) {
      EXPECT_EQ(o.mode, mode);
    }
    // Looked at as soon as the result arrives, so modes 0 and 2 must have removed the movie before
    // they report the end.
    EXPECT_EQ(fs::exists(movie), mode == 3 || mode == 4) << "mode " << mode << " and the temporary movie";
  }
  {
    photos::FetchOptions titled;
    titled.titleEquals = "Orvane";
    const auto albums = library->fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny, titled);
    // Four exports share one album: the first makes it and the later ones find it again by its
    // title.
    ASSERT_EQ(albums.count(), 1u);
    EXPECT_EQ(library->fetchAssetsInCollection(*albums.begin()).count(), 4u);
  }

  // Updating the original: new content and the edit recorded.
  const photos::Asset original = *library->fetchAssetsInCollection(
      *library->fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny).begin()).begin();
  // Together with the picker asset passed below, this turns the export into an edit of that asset.
  state.replaceExistingAsset = true;
  Delegate delegate;
  VideoExportModule module(state, library, &delegate);
  const Outcome o = exportClip(module, delegate, open(clip), VideoExportModule::outputURLForNewExport(), 0, original);
  ASSERT_TRUE(o.success) << o.message;
  // The asset is fetched again by its old identifier, since `original` was read before the edit.
  // That it is found shows that the identifier survives the update.
  const auto adjustment = library->adjustmentData(*library->asset(original.localIdentifier));
  ASSERT_TRUE(adjustment);
  EXPECT_EQ(adjustment->formatIdentifier, "Orvane");
  EXPECT_EQ(adjustment->formatVersion, "1.0");
  EXPECT_EQ(adjustment->data, keyedArchiveOfNumber(2.0));
}

TEST_F(VideoExportTest, AFileThatIsNotAMovieFailsWithItsReason) {
  testing_support::writeText(home / "notes.mov", "not a movie");
  Delegate delegate;
  VideoExportModule module(state, library, &delegate);
  // Goes past the fixture's open(), so no session is started for the file. The failure still has
  // to arrive through the delegate, or exportClip would time out, and it must leave no output
  // behind.
  const Outcome o = exportClip(module, delegate, media::Asset::open(home / "notes.mov"), home / "out.mov");
  EXPECT_FALSE(o.success);
  EXPECT_FALSE(o.message.empty());
  EXPECT_FALSE(fs::exists(home / "out.mov"));
}

}  // namespace
