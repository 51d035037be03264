// The export strip's logic: what each option name starts, the strip's buttons, the
// Export Options panel's choices, the photo shares (saved, then handed to the desktop)
// and the video export's end in each mode, with recorded desktop services and real
// files and library.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "catalog/CatalogDocuments.h"
#include "catalog/UserDefaultsManager.h"
#include "output/ExportDestinations.h"
#include "output/ExportOptionsPanel.h"
#include "output/ExportStrip.h"
#include "output/PhotoShareFlows.h"
#include "output/ShareServices.h"
#include "output/VideoExportFlow.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/desktop/OpenWith.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "tests/output/ExportTestSupport.h"
#include "tests/platform/media/Clips.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;
using orvane::output_test::RecordingHooks;
using orvane::output_test::temporaryFileNames;

namespace {

// ---------------------------------------------------------------------------------------
// Destinations.

struct RecordingEditor final : ExportDestinationsDelegate {
  // The two answers the editor gives when asked. By default no export is running and the original
  // is known, so a case changes only what it is about.
  bool busy = false, known = true;
  // One entry per callback, in call order. A video flow is logged with its mode number, and an
  // alert as title|message|button.
  std::vector<std::string> calls;
  bool exportInProgress() const override { return busy; }
  bool originalAssetKnown() const override { return known; }
  void setExportOptionsView() override { calls.push_back("options"); }
  void VideoExportLogic(int mode) override { calls.push_back("video " + std::to_string(mode)); }
  void cameraRollButtonLogic() override { calls.push_back("save"); }
  void shareOnInstagram() override { calls.push_back("instagram"); }
  void shareOnFacebook() override { calls.push_back("facebook"); }
  void shareOnTwitter() override { calls.push_back("x"); }
  void shareOnOther() override { calls.push_back("other"); }
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
    calls.push_back(title + "|" + message + "|" + button);
  }
};

TEST(ExportDestinations, EachOptionNameStartsItsFlowOnce) {
  // The alert has an empty title, so its entry begins with the separator.
  const std::string notFound = std::string("|") + kOriginalNotFoundMessage + "|OK";
  struct Case {
    const char* name;
    bool video, known, busy;
    std::vector<std::string> calls;
    bool replace;  // replaceExistingAsset afterwards; it starts as true
  };
  const Case cases[] = {
      {"OPTIONS", false, true, false, {"options"}, true},
      {"NEW", false, true, false, {"save"}, false},
      {"NEW", true, true, false, {"video 0"}, false},
      {"UPDATE\nORIGINAL", false, true, false, {"save"}, true},
      {"UPDATE\nORIGINAL", true, true, false, {"video 0"}, true},
      {"UPDATE\nORIGINAL", false, false, false, {notFound}, true},
      {"UPDATE\nORIGINAL", true, false, false, {notFound}, true},
      {"INSTAGRAM", false, true, false, {"instagram"}, false},
      {"INSTAGRAM", true, true, false, {"video 1"}, false},
      {"FACEBOOK", false, true, false, {"facebook"}, false},
      {"FACEBOOK", true, true, false, {"video 2"}, false},
      {"X", false, true, false, {"x"}, false},
      {"X", true, true, false, {"video 3"}, false},
      {"SHARE", false, true, false, {"other"}, false},
      {"SHARE", true, true, false, {"video 4"}, false},
      // Names are compared exactly; an unknown one does nothing.
      {"UPDATE ORIGINAL", false, true, false, {}, true},
      {"new", false, true, false, {}, true},
      {"", true, true, false, {}, true},
      // While an export runs nothing starts, the panel included.
      {"NEW", false, true, true, {}, true},
      {"OPTIONS", true, true, true, {}, true},
  };
  // State and editor are new for each case, so no recorded call or flag carries over from the row
  // before.
  for (const Case& c : cases) {
    PipelineStateManager state;
    state.isVideo = c.video;
    // Starting from true makes a false afterwards the work of the clicked option: NEW and the
    // shares clear the flag, while names that match nothing and clicks during an export leave it
    // as it was.
    state.replaceExistingAsset = true;
    RecordingEditor editor;
    editor.known = c.known;
    editor.busy = c.busy;
    exportOptionClicked(state, editor, c.name);
    // Comparing the whole list checks number and order as well: a flow started twice, or an alert
    // shown beside a flow, fails the case.
    EXPECT_EQ(editor.calls, c.calls) << c.name << (c.video ? " (video)" : "");
    EXPECT_EQ(state.replaceExistingAsset, c.replace) << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// The strip.

TEST(ExportStrip, TheShippedCategoryInOrderSizedByDeviceType) {
  std::optional<QELExportOptionContainer> catalogue;
  ASSERT_EQ(deserialiseExportOptions(catalogue), DocumentLoad::Replaced);
  struct Case {
    int deviceType;
    double width, height, font;
  };
  // The device types fall into three groups: 0 alone, then 1, 5 and 6, then 2, 3 and 4. Width,
  // height and title font are the same within a group.
  for (const Case& c : {Case{0, 99, 100, 11}, Case{1, 95, 112, 12}, Case{5, 95, 112, 12}, Case{6, 95, 112, 12},
                        Case{2, 99, 112, 13}, Case{3, 99, 112, 13}, Case{4, 99, 112, 13}}) {
    ExportStrip strip;
    strip.initScrollViewForCategory(*catalogue, 0, c.deviceType);
    EXPECT_EQ(strip.metrics().width, c.width) << c.deviceType;
    EXPECT_EQ(strip.metrics().height, c.height) << c.deviceType;
    EXPECT_EQ(strip.metrics().titleFontSize, c.font) << c.deviceType;
    ASSERT_EQ(strip.buttons().size(), 7u);
    // Buttons stand side by side without gaps or a leading margin. For device type 0 the fourth
    // button starts at 3 * 99 = 297 and the seven together are 693 wide.
    EXPECT_EQ(strip.buttons()[3].x, 3 * c.width);
    EXPECT_EQ(strip.contentWidth(), 7 * c.width);
  }
  ExportStrip strip;
  strip.initScrollViewForCategory(*catalogue, 0, 1);
  std::vector<std::string> names;
  for (const auto& b : strip.buttons()) names.push_back(b.exportOptionName);
  EXPECT_EQ(names, (std::vector<std::string>{"OPTIONS", "NEW", "UPDATE\nORIGINAL", "INSTAGRAM", "FACEBOOK", "X", "SHARE"}));
  // Tags count from 0 in catalogue order, so a tag is also the index into buttons(). The touch
  // calls below rely on the two being equal.
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(strip.buttons()[i].tag, int(i));

  // The pressed look, the release inside, outside, and a scroll.
  strip.touchDown(2);
  EXPECT_EQ(strip.buttons()[2].alpha, 0.5);
  EXPECT_TRUE(strip.buttons()[2].selected);
  // A release inside both returns the option's name and keeps it as the strip's current one, and
  // the button loses its pressed look.
  EXPECT_EQ(strip.touchUpInside(2), std::optional<std::string>("UPDATE\nORIGINAL"));
  EXPECT_EQ(strip.exportOptionName(), "UPDATE\nORIGINAL");
  EXPECT_EQ(strip.buttons()[2].alpha, 1);
  EXPECT_FALSE(strip.buttons()[2].selected);
  strip.touchDown(4);
  strip.touchUpOutside(4);
  EXPECT_EQ(strip.buttons()[4].alpha, 1);
  // A release outside only undoes the pressed look. The name chosen earlier with button 2 stays,
  // so button 4 was not taken as a choice.
  EXPECT_EQ(strip.exportOptionName(), "UPDATE\nORIGINAL");
  strip.touchDown(5);
  strip.scrolled();
  // Scrolling ends a press without any release: the button being touched goes back to full alpha
  // and is no longer selected.
  EXPECT_EQ(strip.buttons()[5].alpha, 1);
  EXPECT_FALSE(strip.buttons()[5].selected);

  // Another category than the catalogue holds: no buttons, the old ones removed.
  strip.initScrollViewForCategory(*catalogue, 7, 1);
  // The strip is reused here and held seven buttons before, so an empty list shows that they were
  // cleared and not merely that none were added.
  EXPECT_TRUE(strip.buttons().empty());
}

// ---------------------------------------------------------------------------------------
// The options panel.

struct StampDelegate final : ExportOptionsDelegate {
  // Each switch change the panel reports, in order. A change that must not be reported is checked
  // by its absence here.
  std::vector<bool> changes;
  void TimeStampSwitchChanged(bool on) override { changes.push_back(on); }
};

// Gives every test its own preferences file under the isolated home, along with a fresh session
// state and delegate. Codes stored by one test are not seen by the next.
class ExportOptionsPanelTest : public testing_support::IsolatedHome {
 protected:
  std::unique_ptr<prefs::PreferencesStore> store;
  PipelineStateManager state;
  StampDelegate delegate;
  void SetUp() override {
    // The base class goes first because the store's path below is built from home.
    IsolatedHome::SetUp();
    store = std::make_unique<prefs::PreferencesStore>(home / "prefs.json");
  }
};

TEST_F(ExportOptionsPanelTest, RowsByTheDevicesCapabilities) {
  // Joins each row's code and title into one string, so that a comparison checks the pairing and
  // the order of rows together.
  const auto codes = [](bool a9, bool proRes) {
    std::vector<std::string> out;
    for (const auto& row : videoExportRows(a9, proRes)) out.push_back(row.code + " " + row.title);
    return out;
  };
  EXPECT_EQ(codes(false, true), (std::vector<std::string>{"350 H.264 - smaller files", "400 H.264 - high quality",
                                                          "280 HEVC - smaller files", "300 HEVC - high quality",
                                                          "500 ProRes - high quality"}));
  // With the first flag set both HEVC rows go, and without the second the ProRes row goes, which
  // leaves the two H.264 rows.
  EXPECT_EQ(codes(true, false), (std::vector<std::string>{"350 H.264 - smaller files", "400 H.264 - high quality"}));
  // Neither flag set: two H.264 rows and two HEVC rows make four.
  EXPECT_EQ(codes(false, false).size(), 4u);
  std::vector<std::string> photo;
  for (const auto& row : photoExportRows()) photo.push_back(row.title);
  EXPECT_EQ(photo, (std::vector<std::string>{"Jpeg - 80%", "Jpeg - 95%", "Jpeg - 100%", "TIFF", "PNG"}));
}

TEST_F(ExportOptionsPanelTest, TheStoredCodesAreTickedAndPressesStoreTheirs) {
  struct Case {
    const char *photo, *video;
    bool isVideo;
    // The ticked codes after build() and after willShow(). An empty optional means that no row is
    // ticked.
    std::optional<std::string> builtPhoto, shownPhoto, shownVideo;
    ExportOptionsTab tab;
  };
  using S = std::optional<std::string>;
  // Empty stored codes fall back to 95 for photos and 300 for video, as the second row shows. The
  // tab follows isVideo and not the codes.
  const Case cases[] = {
      {"80", "280", false, "80", "80", "280", ExportOptionsTab::Photo},
      {"", "", true, "95", "95", "300", ExportOptionsTab::Video},
      {"100", "350", false, "100", "100", "350", ExportOptionsTab::Photo},
      // TIFF and PNG are ticked when the panel is shown, not when it is made.
      {"200", "400", false, S(), "200", "400", ExportOptionsTab::Photo},
      {"250", "500", true, S(), "250", "500", ExportOptionsTab::Video},
  };
  for (const Case& c : cases) {
    state.photoExportOption = c.photo;
    state.videoExportOption = c.video;
    state.isVideo = c.isVideo;
    // These capabilities show all five video rows, which the cases with 280 and 500 need in order
    // to have a row to tick.
    ExportOptionsPanel panel(state, *store, {false, true}, &delegate);
    panel.build();
    // Read between build() and willShow() on purpose: for code 200 nothing is ticked yet at this
    // point, and after willShow() it is 200.
    EXPECT_EQ(panel.selectedPhotoCode(), c.builtPhoto) << c.photo;
    panel.willShow();
    EXPECT_EQ(panel.selectedPhotoCode(), c.shownPhoto) << c.photo;
    EXPECT_EQ(panel.selectedVideoCode(), c.shownVideo) << c.video;
    EXPECT_EQ(panel.tab(), c.tab) << c.photo;
  }

  // A press ticks its row and keeps its code in the session and the store.
  ExportOptionsPanel panel(state, *store, {true, false}, &delegate);
  panel.build();
  // One call serves both lists, because photo codes (80, 95, 100, 200, 250) and video codes (280,
  // 300, 350, 400, 500) do not overlap. The number alone tells which setting changes: 250 goes to
  // the photo option, 350 to the video option.
  EXPECT_TRUE(panel.optionPressed(250));
  EXPECT_EQ(state.photoExportOption, "250");
  EXPECT_EQ(UserDefaultsManager::GetPhotoExportOption(*store), "250");
  EXPECT_TRUE(panel.optionPressed(350));
  EXPECT_EQ(panel.selectedVideoCode(), S("350"));
  EXPECT_EQ(UserDefaultsManager::GetVideoExportOption(*store), "350");
  // Rows the device does not show cannot be pressed.
  EXPECT_FALSE(panel.optionPressed(300));
  EXPECT_FALSE(panel.optionPressed(500));
  EXPECT_FALSE(panel.optionPressed(42));
  // The three refused presses changed nothing: the code from the last accepted press is still in
  // the session.
  EXPECT_EQ(state.videoExportOption, "350");
}

TEST_F(ExportOptionsPanelTest, SwitchesAndGeometry) {
  // Stored before the panel exists, since the panel takes the remembered choice over into the
  // session while it is made and built.
  UserDefaultsManager::SaveCinematicFpsState("YES", *store);
  state.timestampSwitchState = true;
  ExportOptionsPanel panel(state, *store, {false, true}, &delegate);
  panel.build();
  EXPECT_TRUE(state.useCinematicFps) << "the remembered choice is the session's";
  // Turning the switch off must reach both places, the running session and the store, or the old
  // choice would return with the next panel.
  panel.setCinematic(false);
  EXPECT_FALSE(state.useCinematicFps);
  EXPECT_FALSE(UserDefaultsManager::GetCinematicFpsState(*store));
  panel.willShow();
  EXPECT_TRUE(panel.dateStampOn());
  panel.setDateStamp(false);
  panel.SetExportTimeStampSwitch(true);  // the editor's switch: not told back
  // Two changes were made but one is recorded. Only setDateStamp, the user's own switch, tells the
  // delegate; reporting the editor's change back to the editor would send it round in a circle.
  EXPECT_EQ(delegate.changes, std::vector<bool>{false});
  EXPECT_TRUE(panel.dateStampOn());

  struct Case {
    double screenWidth, screenHeight, width, height;
  };
  // The expected sizes fit a width of at most 375 and a height of nine tenths of the screen, at
  // most 739. A 480 high screen gives 432 and a 600 high one 540, while 844 would give 759.6 and
  // is held at 739.
  for (const Case& c : {Case{390, 844, 375, 739}, Case{1194, 834, 375, 739}, Case{320, 480, 320, 432},
                        Case{375, 600, 375, 540}}) {
    const auto g = ExportOptionsPanel::contentGeometry(c.screenWidth, c.screenHeight);
    EXPECT_EQ(g.width, c.width) << c.screenWidth << " x " << c.screenHeight;
    EXPECT_NEAR(g.height, c.height, 0.5) << c.screenWidth << " x " << c.screenHeight;
  }
}

// ---------------------------------------------------------------------------------------
// The desktop as the shares see it.

struct RecordingShare final : ShareServices {
  bool network = true;
  std::set<std::string> openable;  // URLs a handler (or the browser) takes
  std::vector<std::string> opened;
  std::vector<fs::path> shown;
  struct Menu {
    fs::path file;
    std::string type;
    // Kept and not called, so the test decides when the menu closes and with which answer.
    std::function<void(bool)> dismissed;
  };
  std::vector<Menu> menus;
  bool isNetworkWorking() override { return network; }
  bool canOpenURL(const std::string& url) override { return openable.count(url) > 0; }
  bool openURL(const std::string& url) override {
    // Logged before the answer is known, so even a refused URL leaves an entry. The cases with a
    // missing handler expect an empty list, which means the flow must not try to open the page at
    // all.
    opened.push_back(url);
    return openable.count(url) > 0;
  }
  void showInFolder(const fs::path& file) override { shown.push_back(file); }
  void presentOpenInMenu(const fs::path& file, const std::string& type, std::function<void(bool)> dismissed) override {
    menus.push_back({file, type, std::move(dismissed)});
  }
};

// Reduces a file name to its fixed part, since the rest of an export's name varies. A name
// starting with Orvane-IMG- becomes IMG, and one without a known prefix, such as QelToSocial.png,
// is returned whole.
std::string kind(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.rfind("Orvane-IMG-", 0) == 0 ? "IMG" : name.rfind("Orvane-VIDEO-", 0) == 0 ? "VIDEO" : name;
}

class PhotoSharesTest : public testing_support::IsolatedHome {
 protected:
  std::shared_ptr<photos::Library> library;
  PipelineStateManager state;

  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "library");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the library
    // without checking it again.
    ASSERT_TRUE(library);
    const img::Bitmap b = output_test::gradientPicture(64, 48);
    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    state.unprocessedImageLarge = b;
    preparePhoneViewport(state, b, device::Screen{}, 5);
  }
};

TEST_F(PhotoSharesTest, SavedFirstThenHandedToTheDesktop) {
  using Flow = void (*)(PhotoExportSession&, ShareServices&);
  // shareOnInstagram takes the session alone and finds the desktop through session.share. This
  // wrapper gives it the same signature as the other flows, so that one table can hold them all.
  const Flow instagram = [](PhotoExportSession& s, ShareServices&) { shareOnInstagram(s); };
  const std::string ig = instagramUploadPage(), fb = facebookUploadPage(), x = xUploadPage();
  const std::string noNetwork = "no network";
  struct Case {
    const char* name;
    Flow flow;
    std::string code;
    bool network;
    std::set<std::string> openable;
    int saved;
    std::vector<std::string> opened, shown, menus, alerts;  // shown: kinds; menus: "kind type"
    std::string shareFileType;  // what QelToSocial.png holds ("" for none)
    // Whether the share ends with feedbackMode at -1. A missing Instagram handler does this, while
    // missing Facebook and X handlers do not.
    bool feedbackOff;
  };
  const Case cases[] = {
      // Offline: Facebook, X and other applications save nothing; Instagram needs no network.
      {"facebook offline", shareOnFacebook, "95", false, {fb}, 0, {}, {}, {}, {noNetwork}, "", true},
      {"x offline", shareOnTwitter, "95", false, {x}, 0, {}, {}, {}, {noNetwork}, "", true},
      {"other offline", shareOnOther, "95", false, {}, 0, {}, {}, {}, {noNetwork}, "", true},
      {"instagram offline", instagram, "95", false, {ig}, 1, {ig}, {"IMG"}, {}, {}, "", false},
      {"instagram missing", instagram, "95", true, {}, 1, {}, {}, {}, {std::string("|") + ShareTexts::kInstagramMissing + "|OK"}, "", true},
      {"facebook", shareOnFacebook, "95", true, {fb}, 1, {fb}, {"IMG"}, {}, {}, "", false},
      {"facebook missing", shareOnFacebook, "95", true, {}, 1, {}, {}, {}, {std::string("|") + ShareTexts::kFacebookMissing + "|OK"}, "", false},
      {"x", shareOnTwitter, "250", true, {x}, 1, {x}, {"QelToSocial.png"}, {}, {}, "image/png", false},
      {"x missing", shareOnTwitter, "95", true, {}, 1, {}, {}, {}, {std::string("|") + ShareTexts::kTwitterMissing + "|Cancel"}, "", false},
      // The share file follows the photo format, whatever its name says.
      {"other", shareOnOther, "200", true, {}, 1, {}, {}, {"QelToSocial.png com.instagram.photo"}, {}, "image/tiff", false},
      {"other jpeg", shareOnOther, "95", true, {}, 1, {}, {}, {"QelToSocial.png com.instagram.photo"}, {}, "image/jpeg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHooks hooks;
    RecordingShare share;
    share.network = c.network;
    share.openable = c.openable;
    state.photoExportOption = c.code;
    state.replaceExistingAsset = false;
    // The state is shared by all cases, so a -1 left by the previous one has to be cleared here.
    state.feedbackMode = 0;
    // The library also lives through all cases and keeps growing, so each case is judged by the
    // increase.
    const std::size_t before = library->fetchAssets().count();
    PhotoExportSession session{state, library, std::nullopt, "Kiteday 100", hooks, {}};
    session.share = &share;
    c.flow(session, share);
    // Saves finish through the main queue, which nobody else runs in a test. The loop goes on
    // while a save is in flight or the queue still had work, and gives up after 500 rounds of 10
    // ms, about 5 s.
    for (int i = 0; i < 500 && (*session.savesInFlight > 0 || dispatch::pumpableMain().pump() > 0); ++i)
      dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(10));
    dispatch::pumpableMain().pump();

    EXPECT_EQ(library->fetchAssets().count(), before + std::size_t(c.saved));
    EXPECT_EQ(share.opened, c.opened);
    std::vector<std::string> shown, menus;
    for (const fs::path& f : share.shown) {
      shown.push_back(kind(f));
      // The file must still be there when its folder is shown, or the user would be led to
      // nothing.
      EXPECT_TRUE(fs::is_regular_file(f)) << f;
    }
    for (const auto& m : share.menus) menus.push_back(kind(m.file) + " " + m.type);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(menus, c.menus);
    EXPECT_EQ(hooks.alerts, c.alerts);
    EXPECT_EQ(state.feedbackMode == -1, c.feedbackOff);
    // A share that saved ends with the saved tick of a share.
    EXPECT_EQ(hooks.ticks, c.saved ? std::vector<bool>{true} : std::vector<bool>{});
    // The loop itself never empties the temporary directory. The case "x" leaves a share file and
    // "x missing" right after it expects none, so a later share must also clear what an earlier
    // one left.
    const auto files = temporaryFileNames();
    const bool hasShareFile = std::find(files.begin(), files.end(), "QelToSocial.png") != files.end();
    EXPECT_EQ(hasShareFile, !c.shareFileType.empty());
    if (hasShareFile) {
      // The type must come from the content, because the name always ends in .png: photo code 200
      // gives image/tiff under that name and 95 gives image/jpeg.
      EXPECT_EQ(desktop::mimeTypeOfFile((foundation::temporaryDirectory() / "QelToSocial.png").string()), c.shareFileType);
    }
    if (!c.saved) {
      // The message is evaluated only when the check fails, so front() is not reached on an empty
      // list.
      EXPECT_TRUE(files.empty()) << files.front();
    }
  }
}

// ---------------------------------------------------------------------------------------
// The video export's end.

struct RecordingScreen final : VideoExportScreen {
  std::vector<std::string> events;  // overlay, pause, removed, play, alerts as title|message|button
  std::vector<double> progress;
  float rate = 1;
  // Lets a test act from inside a progress report, while the export is still running. Left empty,
  // it does nothing.
  std::function<void(double)> onProgress;
  void setUpVideoProgressExportView() override { events.push_back("overlay"); }
  void UpdateProgress(double p) override {
    progress.push_back(p);
    if (onProgress) onProgress(p);
  }
  void destroyVideoProgressExportView(std::function<void()> removed) override {
    events.push_back("removed");
    // Called at once and after the event is logged, so whatever the flow does on removal follows
    // "removed" in the list. That order separates the missing X alert, shown after the overlay has
    // gone, from the Facebook one, shown before.
    removed();
  }
  // The preview's playing rate: 1 at the start, 0 after a pause. The flow therefore meets a
  // playing movie, which is why the expected events hold a pause and a later play.
  float GetFrameRate() override { return rate; }
  void PauseVideo() override {
    rate = 0;
    events.push_back("pause");
  }
  void PlayVideo() override {
    rate = 1;
    events.push_back("play");
  }
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
    events.push_back(title + "|" + message + "|" + button);
  }
};

class VideoFlowTest : public testing_support::IsolatedHome {
 protected:
  std::shared_ptr<photos::Library> library;
  std::optional<QELToolContainer> tools;
  PipelineStateManager state;
  fs::path clip;

  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "library");
    ASSERT_TRUE(library);
    ASSERT_EQ(deserialiseTools(tools, true, false), DocumentLoad::Replaced);
    clip = media_test::makeClip(home, "clip.mp4",
                                "-f lavfi -i testsrc2=size=96x64:rate=30:duration=1 -f lavfi -i "
                                "sine=frequency=440:sample_rate=44100:duration=1",
                                "-c:v libx264 -pix_fmt yuv420p -c:a aac");
    ASSERT_FALSE(clip.empty());
  }

  // Starts a fresh session on the given movie and must come before each export. The tools are
  // copied from the fixture, so a session cannot alter the values the next one begins with.
  void open(const fs::path& movie) {
    output_test::startVideoSession(state);
    state.initVideoAsset(nullptr, media::Asset::open(movie), nullptr, {});
    state.qelToolContainer = tools;
  }

  // Runs one export to its end.
  void run(VideoExportFlow& flow, int mode) {
    // The first call starts the export. The second, made before the queue has been pumped, must be
    // refused and must leave the first undisturbed.
    ASSERT_TRUE(flow.VideoExportLogic(mode, state, library, std::nullopt, "Kiteday 100"));
    EXPECT_FALSE(flow.VideoExportLogic(mode, state, library, std::nullopt, "Kiteday 100")) << "one at a time";
    // Waits at most 3000 rounds of 10 ms, about 30 s, pumping the main queue so that progress and
    // completion can arrive.
    for (int i = 0; i < 3000 && flow.running(); ++i) dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(10));
    ASSERT_FALSE(flow.running());
    dispatch::pumpableMain().pump();
  }
};

TEST_F(VideoFlowTest, EachModeEndsWithItsAlertShareAndTemporaryFiles) {
  const std::string fb = facebookUploadPage(), x = xUploadPage(), ig = instagramUploadPage();
  const std::string exported = std::string(VideoExportTexts::kExported) + "||OK";
  struct Case {
    const char* name;
    int mode;
    std::set<std::string> openable;
    std::vector<std::string> events;  // after "overlay", "pause"
    std::vector<std::string> opened, shown;
    bool menu;
    std::vector<std::string> temporary;  // kinds left when it has ended
  };
  const Case cases[] = {
      // The success alert belongs to a plain save alone.
      {"save", 0, {}, {exported, "removed", "play"}, {}, {}, false, {}},
      {"instagram", 1, {ig}, {"removed", "play"}, {ig}, {"library"}, false, {}},
      {"facebook", 2, {fb}, {"removed", "play"}, {fb}, {"library"}, false, {}},
      {"facebook missing", 2, {}, {std::string("|") + ShareTexts::kFacebookMissing + "|OK", "removed", "play"}, {}, {}, false, {}},
      // X and other applications keep the movie in the temporary directory to hand on.
      {"x", 3, {x}, {"removed", "play"}, {x}, {"VIDEO"}, false, {"VIDEO"}},
      {"x missing", 3, {}, {"removed", std::string("|") + ShareTexts::kTwitterMissing + "|Cancel", "play"}, {}, {}, false, {}},
      {"share", 4, {}, {"removed", "play"}, {}, {}, true, {"VIDEO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(clip);
    RecordingScreen screen;
    RecordingHooks hooks;
    RecordingShare share;
    share.openable = c.openable;
    // Declared after the recorders it is given, so it is destroyed before them.
    VideoExportFlow flow(screen, hooks, share);
    const std::size_t before = library->fetchAssets().count();
    run(flow, c.mode);
    std::vector<std::string> expected{"overlay", "pause"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(screen.events, expected);
    ASSERT_FALSE(screen.progress.empty());
    EXPECT_EQ(screen.progress.back(), 1.0);
    EXPECT_FALSE(state.isVideoExportInProgress);
    // Each mode adds exactly one asset, the cases with a missing handler included: the movie is
    // saved whether or not the share can go on.
    EXPECT_EQ(library->fetchAssets().count(), before + 1);
    EXPECT_EQ(share.opened, c.opened);
    std::vector<std::string> shown;
    // Instagram and Facebook are shown the library's own copy, recognised by its folder, while X
    // is shown the temporary movie.
    for (const fs::path& f : share.shown) shown.push_back(f.string().find("/library/") != std::string::npos ? "library" : kind(f));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(hooks.ticks, c.mode == 1 ? std::vector<bool>{true} : std::vector<bool>{});
    // The earlier case's movie must be gone as well: "x" leaves one, and "x missing" after it
    // expects an empty directory.
    std::vector<std::string> left;
    for (const std::string& name : temporaryFileNames()) left.push_back(kind(name));
    EXPECT_EQ(left, c.temporary);
    ASSERT_EQ(share.menus.size(), c.menu ? 1u : 0u);
    if (c.menu) {
      EXPECT_EQ(share.menus[0].type, "public.movie");
      EXPECT_EQ(share.menus[0].file, flow.outputURL().empty() ? share.menus[0].file : flow.outputURL());
      EXPECT_EQ(desktop::mimeTypeOfFile(share.menus[0].file.string()), "video/quicktime");
      // A movie handed on stays for its reader; a menu closed unused clears it.
      share.menus[0].dismissed(true);
      EXPECT_TRUE(fs::exists(share.menus[0].file));
      share.menus[0].dismissed(false);
      EXPECT_FALSE(fs::exists(share.menus[0].file));
    }
  }
}

TEST_F(VideoFlowTest, FailureAndCancelLeaveNothingBehind) {
  // A file that is no movie: "Export failed" with the reason, no follow-up.
  testing_support::writeText(home / "notes.mov", "not a movie");
  open(home / "notes.mov");
  {
    // The block ends the first flow and its recorders before the second export begins.
    RecordingScreen screen;
    RecordingHooks hooks;
    RecordingShare share;
    VideoExportFlow flow(screen, hooks, share);
    // Mode 4 would open the menu after a success, so the empty menu list below shows that a
    // failure skips the follow-up.
    run(flow, 4);
    // Overlay, pause, the alert, removed, play. The check is fatal because the entries are then
    // read by index.
    ASSERT_EQ(screen.events.size(), 5u);
    const std::string& failed = screen.events[2];  // "Export failed|<the reason>|Dismiss"
    // The fixed parts take 14 and 8 characters, 22 together, so a longer text means that a reason
    // stands between them.
    EXPECT_TRUE(failed.rfind("Export failed|", 0) == 0 && failed.size() > 22 &&
                failed.compare(failed.size() - 8, 8, "|Dismiss") == 0)
        << failed;
    EXPECT_EQ(screen.events[3], "removed");
    EXPECT_TRUE(share.menus.empty());
  }

  // Cancelled while encoding: the overlay goes without an alert, no asset, no file.
  open(clip);
  RecordingScreen screen;
  RecordingHooks hooks;
  RecordingShare share;
  VideoExportFlow flow(screen, hooks, share);
  bool cancelled = false;
  screen.onProgress = [&](double) {
    // If a cancel is refused, the next progress report tries again; once one is accepted, no more
    // are sent.
    if (!cancelled) cancelled = flow.cancel();
  };
  const std::size_t before = library->fetchAssets().count();
  run(flow, 0);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(screen.events, (std::vector<std::string>{"overlay", "pause", "removed", "play"}));
  // The last report stayed below 1.0, so the export was stopped on its way and did not finish
  // first.
  EXPECT_LT(screen.progress.back(), 1.0);
  EXPECT_EQ(library->fetchAssets().count(), before);
  EXPECT_TRUE(temporaryFileNames().empty());
  EXPECT_FALSE(flow.cancel()) << "nothing left to cancel";
}

}  // namespace
