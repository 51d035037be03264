// The editor session over real photos and a real library: opening (upright pictures, the
// viewport rule, RAW sessions), failures, the render queue, the previous session's look
// and closing; and the small rules beside it (frame placement, input coalescing, the
// alert answers, the panels).
#include <gtest/gtest.h>

#include <mutex>

#include "catalog/CatalogLookups.h"
#include "catalog/PresetConversionManager.h"
#include "catalog/PresetManager.h"
#include "editor/EditorAlerts.h"
#include "editor/EditorPanels.h"
#include "editor/EditorSession.h"
#include "editor/FramePlacement.h"
#include "editor/InputCoalescer.h"
#include "pipeline/FilmLookup.h"
#include "platform/image/io/ImageFile.h"
#include "platform/photos/Importer.h"
#include "tests/platform/image/io/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// A 375-point-wide phone at scale 3.
device::Screen phone() {
  device::Screen screen;
  screen.widthPoints = 375;
  screen.heightPoints = 812;
  // At scale 3 the 375-point width is 1125 pixels, and a 3:4 box on that width is 1125 x 4 / 3 =
  // 1500 high. These are the viewport numbers the opening test expects.
  screen.scale = screen.nativeScale = 3;
  return screen;
}

// Members are built in declaration order, so state and presets exist before session is given them
// and are destroyed after it. Each test gets a fresh fixture, while repeated openFile calls inside
// one test share the same state and presets.
struct EditorSessionTest : testing::Test {
  testing_support::TempDir dir;
  PipelineStateManager state;
  PresetManager presets;
  EditorSession session{state, presets};

  // A skip raised here keeps the test body from running at all, so no test of this fixture has to
  // check for the generated films itself.
  void SetUp() override {
    if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  }

  // Returns what session.open returns; on false the reason is read from session.failure() and
  // session.error(). Calling it again on the same session starts the next editing session, which
  // the previous-look test relies on.
  bool openFile(const fs::path& file) {
    OpeningOptions options;
    options.screen = phone();
    EditorSource source;
    source.file = file;
    return session.open(source, options);
  }
};

TEST_F(EditorSessionTest, RealPhotosOpenUprightWithTheirViewport) {
  struct Case {
    std::string file;
    int width, height;  // upright
  };
  // A phone JPEG stored on its side with an EXIF orientation, a phone photo, a HEIC.
  const Case cases[] = {{"bug725582-testrotate.jpg", 428, 640},
                        {"IMG_20191224_234846.jpg", 4000, 3000},
                        {"park.heic", 0, 0}};
  for (const Case& c : cases) {
    const auto file = testing_support::testMedia(c.file);
    // The skip returns from the whole test, so one absent file also ends the remaining cases and
    // the comparison after the loop.
    if (!file) GTEST_SKIP() << testing_support::missingTestMedia(c.file);
    ASSERT_TRUE(openFile(*file)) << c.file << ": " << session.error();
    EXPECT_FALSE(session.isRawMode()) << c.file;
    // A width of 0 marks a case whose upright size is not checked; only the viewport rules below
    // apply to it.
    if (c.width) {
      EXPECT_EQ(state.unprocessedImageLarge.width(), c.width) << c.file;
      EXPECT_EQ(state.unprocessedImageLarge.height(), c.height) << c.file;
    }
    // The viewport is the 3:4 box of the screen's width in pixels; the working copy fits it.
    EXPECT_EQ(state.viewportSize.width, 1125) << c.file;
    EXPECT_EQ(state.viewportSize.height, 1500) << c.file;
    // (The fitted size and the redraw cut their sides to whole pixels: a side may end a
    // pixel or two short.)
    const int w = state.unprocessedImage.width(), h = state.unprocessedImage.height();
    // The side that limits the fit must fill its edge of the box, in either direction of scaling.
    // 4000 x 3000 shrinks to about 1125 x 843, so the width ratio is 1; 428 x 640 grows to about
    // 1003 x 1500, so the height ratio is 1. The tolerance of 0.003 is about 3 pixels of width or
    // 4 of height.
    EXPECT_NEAR(std::max(w / 1125.0, h / 1500.0), 1.0, 0.003) << c.file << ": " << w << " x " << h;
    EXPECT_LE(w, 1125) << c.file;
    EXPECT_LE(h, 1500) << c.file;
  }

  // The rotated JPEG upright matches the same photo stored upright.
  const auto jpeg = testing_support::testMedia("bug725582-testrotate.jpg");
  const auto png = testing_support::testMedia("bug725582-testrotate.png");
  if (!png) GTEST_SKIP() << testing_support::missingTestMedia("bug725582-testrotate.png");
  ASSERT_TRUE(openFile(*jpeg));
  const img::Bitmap upright = state.unprocessedImageLarge;
  const auto reference = img::readImage(*png);
  ASSERT_TRUE(reference);
  double difference = 0;
  int samples = 0;
  // Steps of 97 rows and 61 columns give 7 x 7 = 49 points spread over the 428 x 640 picture,
  // enough to expose a wrong turn or a mirrored image without reading every pixel.
  for (int y = 10; y < 640; y += 97)
    for (int x = 10; x < 428; x += 61, ++samples)
      for (int ch = 0; ch < 3; ++ch)
        difference += std::abs(int(upright.row(y)[4 * x + ch]) - int(reference->bitmap.row(y)[4 * x + ch]));
  // samples counts points, not channels, hence the factor 3. An average of up to 12 levels leaves
  // room for JPEG loss, which rules out an exact comparison with the PNG.
  EXPECT_LT(difference / (samples * 3), 12) << "the upright picture is not the one stored upright";
}

TEST_F(EditorSessionTest, ASixteenBitPngOpens) {
  const io_fixtures::Bytes png = io_fixtures::png(64, 48, 16, 2);
  const fs::path file = dir / "deep.png";
  // Building the string from an iterator range keeps the zero bytes inside the PNG; building it
  // from a C string would stop at the first one.
  testing_support::writeText(file, std::string(png.begin(), png.end()));
  ASSERT_TRUE(openFile(file)) << session.error();
  EXPECT_EQ(state.unprocessedImageLarge.width(), 64);
  EXPECT_EQ(state.unprocessedImageLarge.height(), 48);
  EXPECT_FALSE(state.unprocessedImage.empty());
}

TEST_F(EditorSessionTest, ARawPhotoOpensARawSessionWithItsAsShotDefaults) {
  const auto raw = testing_support::testMedia("IMG_5952.CR2");
  if (!raw) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  ASSERT_TRUE(openFile(*raw)) << session.error();
  EXPECT_TRUE(session.isRawMode());
  EXPECT_NE(state.dataUtiFromAssets.find("raw-image"), std::string::npos);
  // The context is dereferenced next, so the test has to stop here if there is none.
  ASSERT_TRUE(state.context);
  EXPECT_EQ(state.context->options().workingFormat, img::WorkingFormat::RGBAf);
  EXPECT_EQ(state.context->options().workingSpace, img::WorkingSpace::LinearSRGB);
  EXPECT_GT(state.originalTemperature, 2000);
  const QELTool* warmth = toolNamed(&session.tools(), "PRE-WARMTH");
  const QELTool* tint = toolNamed(&session.tools(), "PRE-TINT");
  ASSERT_TRUE(warmth && tint);
  // The as-shot temperature must be both the default and the current value, so that the tool opens
  // resting on its own default. State, tools and presets each hold a copy of the number, and all
  // three have to agree.
  EXPECT_EQ(warmth->rawDefaultValue, state.originalTemperature);
  EXPECT_EQ(warmth->rawCurrentValue, state.originalTemperature);
  EXPECT_EQ(tint->rawDefaultValue, state.originalTint);
  EXPECT_EQ(presets.preWarmthRawDefault, state.originalTemperature);
  EXPECT_EQ(presets.preTintRawDefault, state.originalTint);
  EXPECT_FALSE(state.unprocessedImage.empty());

  // Closing keeps a RAW look in ordinary units for the next session.
  ASSERT_TRUE(session.setSliderPosition("FADE", 30, false, nullptr));
  // ConstructPreset writes the current look into presets.activePreset, which the next two checks
  // read. FADE was moved first so that the look has a change to carry.
  session.ConstructPreset();
  EXPECT_FALSE(PresetConversionManager().IsRawPreset(presets.activePreset));
  EXPECT_TRUE(PresetContainsNonDefaultValues(presets.activePreset));
}

// (A library RAW photo's session is covered by the RAW session tests.)
TEST_F(EditorSessionTest, ALibraryPhotoOpensUpright) {
  const auto jpeg = testing_support::testMedia("bug725582-testrotate.jpg");
  if (!jpeg) GTEST_SKIP() << testing_support::missingTestMedia("bug725582-testrotate.jpg");
  auto library = photos::Library::open(dir / "library");
  ASSERT_TRUE(library);
  photos::importFiles(*library, {*jpeg});
  EditorSource source;
  source.library = library;
  // The library was created in this test's own directory and received one file, so the first asset
  // is the imported one.
  source.asset = *library->fetchAssets().begin();
  OpeningOptions options;
  options.screen = phone();
  ASSERT_TRUE(session.open(source, options)) << session.error();
  EXPECT_FALSE(session.isRawMode());
  EXPECT_EQ(state.unprocessedImageLarge.width(), 428);
  EXPECT_EQ(state.unprocessedImageLarge.height(), 640);
  EXPECT_FALSE(state.unprocessedImage.empty());

  // An asset whose file has gone is the library's failure.
  fs::remove(library->fileFor(*source.asset, photos::Version::Current)->file);
  EXPECT_FALSE(session.open(source, options));
  // A file lost inside the library is reported differently from a plain path that does not exist,
  // which gives MissingFile.
  EXPECT_EQ(session.failure(), OpenFailure::LibraryData);
  // Mode 4 is the alert whose answer is CloseEditor in the alert table test below.
  EXPECT_EQ(state.feedbackMode, 4);
}

TEST_F(EditorSessionTest, MissingAndBrokenFilesSayWhy) {
  EXPECT_FALSE(openFile(dir / "gone.jpg"));
  EXPECT_EQ(session.failure(), OpenFailure::MissingFile);
  EXPECT_NE(session.error().find("gone.jpg"), std::string::npos);

  // The text opens with the bytes a JPEG starts with and has no picture behind them, so
  // recognising the type is not enough: the decoding has to fail.
  testing_support::writeText(dir / "broken.jpg", "\xFF\xD8\xFF nothing");
  EXPECT_FALSE(openFile(dir / "broken.jpg"));
  EXPECT_EQ(session.failure(), OpenFailure::UnreadableFile);
  // No open has succeeded in this test yet, so this shows that a failed open leaves no partial
  // working copy; it does not show that an older one is cleared.
  EXPECT_TRUE(state.unprocessedImage.empty());

  testing_support::writeText(dir / "broken.CR2", "not a raw file at all");
  EXPECT_FALSE(openFile(dir / "broken.CR2"));
  EXPECT_EQ(session.failure(), OpenFailure::UnreadableFile);
}

TEST_F(EditorSessionTest, AHandedOverCopyIsConsumedOnceRead) {
  const auto jpeg = testing_support::testMedia("bug725582-testrotate.jpg");
  if (!jpeg) GTEST_SKIP() << testing_support::missingTestMedia("bug725582-testrotate.jpg");
  // A copy named like a RAW file is still never a RAW session when handed over.
  const fs::path copy = dir / "handed.CR2";
  fs::copy_file(*jpeg, copy);
  int consumed = 0;
  EditorSource source;
  source.file = copy;
  source.handedOver = true;
  // The counter is captured by reference, so it has to stay alive as long as the callback can run.
  source.consumed = [&consumed] { ++consumed; };
  OpeningOptions options;
  options.screen = phone();
  ASSERT_TRUE(session.open(source, options)) << session.error();
  EXPECT_FALSE(session.isRawMode());
  // The callback must have run by the time open returns, and exactly once: 0 would leave the copy
  // unclaimed, 2 would consume it twice.
  EXPECT_EQ(consumed, 1);
}

TEST_F(EditorSessionTest, RendersRunInOrderAndNoneIsDropped) {
  const auto jpeg = testing_support::testMedia("bug725582-testrotate.jpg");
  if (!jpeg) GTEST_SKIP() << testing_support::missingTestMedia("bug725582-testrotate.jpg");
  ASSERT_TRUE(openFile(*jpeg));
  std::mutex mutex;
  std::vector<std::uint64_t> answered;
  img::Size drawn;
  // The sink locks because frames may arrive on a thread other than the test's. It notes each
  // frame's request number, which is matched below with the numbers handed out when the renders
  // were asked for.
  session.setFrameSink([&](EditorSession::Frame frame) {
    std::lock_guard lock(mutex);
    answered.push_back(frame.request);
    drawn = {double(frame.pixels.width()), double(frame.pixels.height())};
  });
  std::vector<std::uint64_t> asked;
  for (int position : {10, 20, 30, 40, 50, 60}) {
    ASSERT_TRUE(session.setSliderPosition("GRAIN", position, false, nullptr));
    asked.push_back(session.TriggerImageProcessing(EditorSession::RenderKind::SliderDrag));
  }
  // The results are read without the lock, so every render has to be finished first.
  session.waitForRenders();
  // Comparing whole vectors checks order and number together: six slider positions must give six
  // frames, in the order asked. Skipping stale drag positions is not the queue's job; the
  // InputCoalescer tested below does that before a render is requested.
  EXPECT_EQ(answered, asked);
  EXPECT_EQ(session.rendersWaiting(), 0);
  EXPECT_EQ(drawn.width, state.unprocessedImage.width());
  EXPECT_EQ(drawn.height, state.unprocessedImage.height());

  // The viewport follows the image area: a smaller area refits the working copy.
  ASSERT_TRUE(session.resizeViewport(300, 300));
  EXPECT_EQ(state.viewportSize.width, 300);
  // The photo is 428 x 640, so in a 300 x 300 box the height is the limiting side and the width
  // ends near 200.
  EXPECT_LE(state.unprocessedImage.height(), 300);
  // An area without width is refused, not fitted to nothing.
  EXPECT_FALSE(session.resizeViewport(0, 300));
}

TEST_F(EditorSessionTest, ThePreviousLookIsOfferedOnlyWhenItChangesSomething) {
  const auto jpeg = testing_support::testMedia("bug725582-testrotate.jpg");
  if (!jpeg) GTEST_SKIP() << testing_support::missingTestMedia("bug725582-testrotate.jpg");
  ASSERT_TRUE(openFile(*jpeg));
  EXPECT_FALSE(session.shouldOfferLastEdits(false));  // an empty look

  ASSERT_TRUE(session.setSliderPosition("FADE", 40, false, nullptr));
  ASSERT_TRUE(session.selectFilmNamed("Kiteday 100"));
  session.ConstructPreset();
  // The tool stores a filter value, which need not equal the slider position 40, so the value
  // itself is kept for the comparison after reopening.
  const float fade = toolNamed(&session.tools(), "FADE")->currentValue;

  // The next session: offered once, and "Use" brings back the film and the fade.
  ASSERT_TRUE(openFile(*jpeg));
  // Reopening resets the tools but leaves the look in presets; that stored look is what makes the
  // offer possible. Passing true suppresses the offer although the same look is there.
  EXPECT_TRUE(session.shouldOfferLastEdits(false));
  EXPECT_FALSE(session.shouldOfferLastEdits(true));
  const QELTool* opened = toolNamed(&session.tools(), "FADE");
  EXPECT_EQ(opened->currentValue, opened->defaultValue);
  session.useLastEdits();
  // The tool is looked up again instead of going through the earlier pointer, which would be stale
  // if applying the look replaced the tools.
  EXPECT_EQ(toolNamed(&session.tools(), "FADE")->currentValue, fade);
  EXPECT_EQ(session.chosenFilm().displayName, "Kiteday 100");
  EXPECT_EQ(state.currentLookupName, session.chosenFilm().lookupName);
}

TEST(FramePlacement, CentresOnWholePixelsAndShiftsSquaresByHalfAPixel) {
  struct Case {
    int w, h, D, H;
    double left, top;
  };
  // Offsets are half the spare room, cut to whole pixels: (101 - 50) / 2 = 25.5 becomes 25. A
  // square frame starts from 10, 10 and moves to 10.5, 9.5. The oversized frame keeps its bottom
  // edge on the drawable's, so its top is 100 - 300 = -200.
  const Case cases[] = {
      {100, 50, 100, 100, 0, 25},     // letterboxed: centred vertically
      {50, 100, 101, 100, 25, 0},     // pillarboxed: the odd pixel cut to a whole one
      {80, 80, 100, 100, 10.5, 9.5},  // square: half a pixel right and up
      {200, 300, 100, 100, 0, -200},  // larger than the drawable: from its bottom-left
  };
  for (const Case& c : cases) {
    const FramePlacement place = placeFrame(c.w, c.h, c.D, c.H);
    EXPECT_DOUBLE_EQ(place.left, c.left) << c.w << "x" << c.h << " in " << c.D << "x" << c.H;
    EXPECT_DOUBLE_EQ(place.top, c.top) << c.w << "x" << c.h << " in " << c.D << "x" << c.H;
  }
}

TEST(InputCoalescer, OneValuePerFrameTheLatestWinsAndTheLastIsDelivered) {
  std::vector<int> delivered;
  InputCoalescer<int> coalescer([&](const int& v) { delivered.push_back(v); });
  coalescer.offer(1);  // goes at once
  coalescer.offer(2);
  coalescer.offer(3);  // replaces 2 while the frame for 1 is made
  EXPECT_EQ(delivered, std::vector<int>({1}));
  // The frame for 1 is done, so the waiting 3 goes out and the coalescer is busy again, now with
  // 3.
  coalescer.frameDrawn();
  EXPECT_EQ(delivered, std::vector<int>({1, 3}));
  coalescer.offer(4);
  // The final value takes the place of the waiting 4 but still waits its turn, so 4 is never
  // delivered and 5 follows once the frame for 3 is drawn.
  coalescer.finish(5);  // let go before the frame for 3 was drawn
  coalescer.frameDrawn();
  EXPECT_EQ(delivered, std::vector<int>({1, 3, 5}));
  // This ends the frame for 5 with nothing waiting, which leaves the coalescer idle; without it
  // the 6 below would be held back.
  coalescer.frameDrawn();
  EXPECT_FALSE(coalescer.hasPending());
  coalescer.finish(6);  // idle: at once
  EXPECT_EQ(delivered, std::vector<int>({1, 3, 5, 6}));
}

TEST(EditorAlerts, EveryAnswerOfTheTable) {
  struct Case {
    int mode, index;
    AlertAction action;
    int modeAfter;
  };
  // Each row holds the mode shown, the button index, the expected action and the mode left behind.
  // Mode 0 leads on to another alert: button 0 moves to mode 2, where button 1 composes the
  // support mail and ends at -1. Some answers keep their mode, such as OpenStorePage at 1 and
  // UseLastEdits at 5.
  const Case cases[] = {
      {0, 0, AlertAction::AskForFeedback, 2},      {0, 1, AlertAction::AskForRating, 1},
      {1, 0, AlertAction::Nothing, -1},            {1, 1, AlertAction::OpenStorePage, 1},
      {2, 0, AlertAction::Nothing, -1},            {2, 1, AlertAction::ComposeSupportMail, -1},
      {4, 0, AlertAction::CloseEditor, 4},         {5, 0, AlertAction::Nothing, -1},
      {5, 1, AlertAction::UseLastEdits, 5},        {6, 0, AlertAction::Nothing, -1},
      {6, 1, AlertAction::DiscardAndNavigate, -1}, {7, 0, AlertAction::KeepEditBeingDeleted, -1},
      {7, 1, AlertAction::DeleteEdit, -1},         {8, 0, AlertAction::KeepEditBeingUpdated, -1},
      {8, 1, AlertAction::UpdateEdit, -1},         {-1, 1, AlertAction::Nothing, -1},
      {3, 1, AlertAction::Nothing, 3},
  };
  for (const Case& c : cases) {
    // answerAlert changes the mode it is given, so it works on a copy of the constant case, and
    // the copy is checked afterwards.
    int mode = c.mode;
    EXPECT_EQ(answerAlert(mode, c.index), c.action) << "mode " << c.mode << " index " << c.index;
    EXPECT_EQ(mode, c.modeAfter) << "mode " << c.mode << " index " << c.index;
  }
  EXPECT_EQ(alertForMode(5)->title, "Use last edits?");
  EXPECT_EQ(alertForMode(6)->cancel, "Cancel");
}

TEST(EditorPanels, IndicatorsAndTheGuard) {
  const PanelLayout films = panelLayout(EditorPanel::Films, true, true);
  EXPECT_TRUE(films.filmIndicatorVisible && films.filmIndicatorSelected && !films.toolIndicatorSelected);
  EXPECT_FALSE(films.secondSliderVisible);
  // The film indicator stays visible on the adjustments panel; only the selection moves from it to
  // the tool indicator.
  const PanelLayout tools = panelLayout(EditorPanel::Adjustments, true, true);
  EXPECT_TRUE(tools.filmIndicatorVisible && !tools.filmIndicatorSelected && tools.toolIndicatorSelected);
  EXPECT_TRUE(tools.secondSliderVisible && tools.tapHighlightedTool);
  EXPECT_FALSE(panelLayout(EditorPanel::Share, false, true).filmIndicatorVisible);
  EXPECT_FALSE(panelLayout(EditorPanel::MyEdits, false, false).toolIndicatorSelected);

  // The guard depends on the button and on a threshold: 1.0 triggers it for these four buttons,
  // 0.99 does not for Films, and MyEdits is exempt even at 1.0.
  for (NavigationButton b : {NavigationButton::Films, NavigationButton::Adjustments, NavigationButton::Share,
                             NavigationButton::Close})
    EXPECT_TRUE(needsDiscardGuard(b, 1.0));
  EXPECT_FALSE(needsDiscardGuard(NavigationButton::MyEdits, 1.0));
  EXPECT_FALSE(needsDiscardGuard(NavigationButton::Films, 0.99));
}

}  // namespace
