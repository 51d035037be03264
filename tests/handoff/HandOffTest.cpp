// Both sides of "Open with" on real photos and videos: orvane-share's copy and URL, the
// application's reading of the URL, the container, and the search of the photo library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "catalog/UserDefaultsManager.h"
#include "handoff/HandOffNames.h"
#include "handoff/HandOffReceiver.h"
#include "handoff/QueryString.h"
#include "handoff/ResolveSharedMedia.h"
#include "handoff/SharedContainer.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/foundation/DurableFile.h"
#include "platform/photos/Importer.h"
#include "share-extension/ShareHandOff.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// Without the environment variable the path is empty, which NEED_MEDIA takes as a reason to skip
// the test.
fs::path testMedia(const std::string& name) {
  const char* dir = std::getenv("ORVANE_TEST_MEDIA");
  return dir ? fs::path(dir) / name : fs::path();
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and the test would go on. The name must be a string literal,
// as it is joined to the message.
#define NEED_MEDIA(name) \
  if (testMedia(name).empty() || !fs::exists(testMedia(name))) GTEST_SKIP() << "no " name " (ORVANE_TEST_MEDIA)"

// Records the calls in one list, a segue under its own identifier, so a test can compare the whole
// sequence including its order.
struct RecordingNavigator : HandOffNavigator {
  std::vector<std::string> calls;
  void replaceRootWithHomeScreen() override { calls.push_back("root"); }
  void dismissPresentedScreens() override { calls.push_back("dismiss"); }
  void performSegue(const std::string& id) override { calls.push_back(id); }
};

// Holds everything a received URL may change: the edit fields, the pipeline state, the store and
// the navigator. Tests call receive() and then look at these members.
class HandOff : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    store = std::make_unique<prefs::PreferencesStore>(home / "prefs.json");
    container = sharedContainerDirectory();
  }
  void TearDown() override {
    // One test sets this variable; removing it here keeps that version from reaching later tests
    // in the process.
    unsetenv("ORVANE_SYSTEM_VERSION");
    IsolatedHome::TearDown();
  }
  HandOffOutcome receive(const std::string& url) {
    return handleHandOffURL(url, {edit, state, *store, navigator});
  }

  std::unique_ptr<prefs::PreferencesStore> store;
  fs::path container;
  // Must stay above `edit`, whose initialiser uses it; members are initialised in the order of
  // their declaration.
  PresetManager presets;
  EditManager edit{presets, true};
  PipelineStateManager state;
  RecordingNavigator navigator;
};

}  // namespace

TEST_F(HandOff, APhotoIsCopiedUnderAFreshUuidWithItsExifDate) {
  NEED_MEDIA("IMG_20191224_234846.jpg");
  std::vector<std::string> printed;
  std::string error;
  const auto shared = shareFile(testMedia("IMG_20191224_234846.jpg"), container, &error,
                                [&](const std::string& line) { printed.push_back(line); });
  ASSERT_TRUE(shared) << error;
  EXPECT_TRUE(isCanonicalUuid(shared->tempFileName));
  EXPECT_EQ(shared->copy, container / (shared->tempFileName + ".jpg"));
  // The copy is byte for byte, so the photo is not encoded again on its way.
  EXPECT_EQ(foundation::readFile(shared->copy), foundation::readFile(testMedia("IMG_20191224_234846.jpg")));
  EXPECT_EQ(printed, std::vector<std::string>{"2019:12:24 23:48:46"}) << "the EXIF date is printed";
  // The file name travels without its extension, which has a key of its own. In the date the space
  // becomes %20, while the colons stay as they are.
  EXPECT_EQ(shared->url, "orvaneapp://?photosextension=yes&filename=IMG_20191224_234846&createdDate=2019:12:24%2023:48:46"
                         "&isVideo=no&fileExtension=jpg&tempFileName=" + shared->tempFileName);
  // The same source shared twice gives two names, so a later hand-off cannot overwrite the copy of
  // an earlier one.
  const auto again = shareFile(testMedia("IMG_20191224_234846.jpg"), container, &error);
  EXPECT_NE(again->tempFileName, shared->tempFileName) << "every hand-off gets its own file";
}

// The .mov carries a QuickTime creation date and the .mp4 does not, so the two files take the two
// different sources of the date.
TEST_F(HandOff, VideosTakeTheQuickTimeDateElseTheFileTimes) {
  NEED_MEDIA("motion.mov");
  NEED_MEDIA("VID_20191220_170832.mp4");
  std::string error;
  const auto mov = shareFile(testMedia("motion.mov"), container, &error);
  ASSERT_TRUE(mov) << error;
  EXPECT_TRUE(mov->isVideo);
  EXPECT_EQ(mov->createdDate, "2012-11-26T15:33:10-0800");
  // Reading the date back from the URL gives the same text, including the offset from UTC.
  EXPECT_EQ(parseQueryString(queryOfUrl(mov->url)).at("createdDate"), "2012-11-26T15:33:10-0800");

  const auto mp4 = shareFile(testMedia("VID_20191220_170832.mp4"), container, &error);
  ASSERT_TRUE(mp4) << error;
  EXPECT_EQ(parseQueryString(queryOfUrl(mp4->url)).at("isVideo"), "yes");
  // The file's own time differs from machine to machine, so the form alone is checked: "2019:12:24
  // 23:48:46" has 19 characters, and a colon at index 4 tells it from the ISO form, which has a
  // hyphen there.
  EXPECT_TRUE(parseSharedCreationDate(mp4->createdDate) && mp4->createdDate.size() == 19 && mp4->createdDate[4] == ':')
      << "no QuickTime date: the file's own time, in the EXIF form: " << mp4->createdDate;
}

TEST_F(HandOff, FilesThatAreNeitherPhotoNorVideoAreRefused) {
  testing_support::writeText(home / "notes.txt", "not a picture");
  std::string error;
  EXPECT_FALSE(shareFile(home / "notes.txt", container, &error));
  EXPECT_NE(error.find("neither a photo nor a video"), std::string::npos);
  EXPECT_FALSE(shareFile(home / "missing.jpg", container, &error));
  // Neither refusal leaves a copy behind in the container.
  EXPECT_TRUE(fs::is_empty(container));
}

// The store holds no user id here, so the hand-off is kept in the edit fields and the navigator is
// asked for the home screen, not for the editor.
TEST_F(HandOff, WithoutAnIdentifierTheHandOffIsStoredAndTheHomeScreenStays) {
  const std::string uuid = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  EXPECT_EQ(receive("orvaneapp://?photosextension=yes&filename=IMG_1&createdDate=2019:12:24%2023:48:46&isVideo=yes"
                    "&fileExtension=mov&tempFileName=" + uuid),
            HandOffOutcome::StoredForLater);
  EXPECT_EQ(edit.extensionFilename, "IMG_1");
  EXPECT_EQ(edit.createdDateString, "2019:12:24 23:48:46");
  EXPECT_EQ(edit.fileExtension, "mov");
  EXPECT_EQ(edit.tempFileName, uuid);
  EXPECT_TRUE(state.isVideo);
  EXPECT_EQ(navigator.calls, std::vector<std::string>{"root"});

  // The name in this URL is not taken over: without photosextension the fields are emptied,
  // whatever else the query holds.
  EXPECT_EQ(receive("orvaneapp://?filename=IMG_2"), HandOffOutcome::Cleared);
  EXPECT_FALSE(edit.extensionFilename) << "a query without photosextension clears the previous hand-off";
  EXPECT_EQ(edit.tempFileName, "");
}

// The same URL is received twice. With no version set, the editor is announced through the
// prepareEditorAfterSharing flag; with version 16.4 it is a notification instead, and the flag
// stays false.
TEST_F(HandOff, ASignedInUserGoesToTheEditorAnnouncedByTheSystemVersion) {
  UserDefaultsManager::SaveAppleId("someone@example.org", *store);
  const std::string url = "orvaneapp://?photosextension=yes&filename=a&createdDate=&isVideo=no&fileExtension=jpg"
                          "&tempFileName=0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  int messages = 0;
  // The notification centre is shared by the whole process and the observer refers to a local
  // counter, so it is removed before the test returns.
  const auto token =
      dispatch::NotificationCenter::defaultCenter().addObserver(kPhotoSharingMessage, [&](auto&) { ++messages; });
  EXPECT_EQ(receive(url), HandOffOutcome::EditorOpened);
  EXPECT_TRUE(state.prepareEditorAfterSharing);
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(navigator.calls, (std::vector<std::string>{"root", "dismiss", "editorScreenSegue"}));

  // The first call has set the flag; without this reset the last check could not show that the
  // second call leaves it alone.
  state.prepareEditorAfterSharing = false;
  setenv("ORVANE_SYSTEM_VERSION", "16.4", 1);
  EXPECT_EQ(receive(url), HandOffOutcome::EditorOpened);
  EXPECT_EQ(messages, 1) << "older systems tell an open editor to close";
  EXPECT_FALSE(state.prepareEditorAfterSharing);
  dispatch::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(HandOff, NamesThatCouldLeaveTheContainerAreRefused) {
  // A value from an earlier hand-off, so the first case also shows that a refusal clears it.
  edit.extensionFilename = "earlier";
  const std::string good = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  // The names are judged after decoding, when %2F has become a slash. The uuid has to be in upper
  // case, and the extension may not be empty, contain a dot or a slash, or run to the 17 letters
  // used here.
  const std::pair<std::string, std::string> cases[] = {
      {"..%2F..%2F.ssh%2Fid_rsa", "jpg"},  {"0f8e3c2a-1b2c-4d5e-8f90-a1b2c3d4e5f6", "jpg"},
      {good + "%2F..", "jpg"},            {"", "jpg"},
      {good, "jpg%2F..%2F..%2Fx"},        {good, ""},
      {good, "verylongextension"},        {good, "j.pg"},
  };
  for (const auto& [name, extension] : cases) {
    EXPECT_EQ(receive("orvaneapp://?photosextension=yes&filename=x&createdDate=&isVideo=no&fileExtension=" + extension +
                      "&tempFileName=" + name),
              HandOffOutcome::Refused)
        << name << " . " << extension;
    EXPECT_FALSE(edit.extensionFilename);
  }
  // A refused URL moves no screen, not even back to the home screen.
  EXPECT_TRUE(navigator.calls.empty());
}

// Reading builds the file name from tempFileName and fileExtension, and emptying goes through the
// whole directory. Both meet symbolic links here and must stay inside the container.
TEST_F(HandOff, TheContainerIsReadAndEmptiedWithoutLeavingIt) {
  const fs::path outside = home / "outside.jpg";
  testing_support::writeText(outside, "precious");
  edit.tempFileName = "0F8E3C2A-1B2C-4D5E-8F90-A1B2C3D4E5F6";
  edit.fileExtension = "jpg";
  testing_support::writeText(container / (edit.tempFileName + ".jpg"), "picture bytes");
  const auto bytes = GetSharedImageAppExtensionData(edit, container);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "picture bytes");

  // A link planted under the expected name is not followed.
  fs::remove(container / (edit.tempFileName + ".jpg"));
  fs::create_symlink(outside, container / (edit.tempFileName + ".jpg"));
  EXPECT_FALSE(GetSharedImageAppExtensionData(edit, container));
  EXPECT_FALSE(GetSharedVideoAppExtensionData(edit, container));

  fs::create_directory(container / "folder");
  // This link leads to the home directory, which contains outside.jpg; a recursive removal that
  // followed it would delete that file.
  fs::create_directory_symlink(home.path(), container / "homelink");
  testing_support::writeText(container / ".hidden", "kept");
  DeleteSharedAppExtensionData(container);
  EXPECT_EQ(foundation::readFile(outside), "precious") << "what a link points to is untouched";
  // Names that begin with a dot are left alone when the container is emptied.
  EXPECT_TRUE(fs::exists(container / ".hidden"));
  // symlink_status looks at the link itself. A plain exists() would follow it and report on the
  // target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(container / "homelink")));
  EXPECT_FALSE(fs::exists(container / "folder"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(container / (edit.tempFileName + ".jpg"))));
}

TEST(SharedCreationDate, BothPatternsAndNothingElse) {
  // The EXIF form has no zone and is read as local time, so the expected number holds only with a
  // fixed zone; tzset() makes the change take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  using std::chrono::system_clock;
  // A text that cannot be read gives -1, which none of the valid dates below produce.
  const auto at = [](const char* text) {
    const auto t = parseSharedCreationDate(text);
    return t ? system_clock::to_time_t(*t) : std::time_t(-1);
  };
  EXPECT_EQ(at("2019:12:24 23:48:46"), 1577231326);
  // These three name one instant: 15:33:10 at -0800 is 23:33:10 UTC, which is 00:33:10 on the next
  // day at +01:00.
  EXPECT_EQ(at("2012-11-26T15:33:10-0800"), 1353972790);
  EXPECT_EQ(at("2012-11-26T23:33:10Z"), 1353972790);
  EXPECT_EQ(at("2012-11-27T00:33:10+01:00"), 1353972790);
  // Among the rejected texts are a valid date with a trailing space, an ISO date without a zone,
  // one with fractions of a second, and month 13.
  for (const char* bad : {"", "2019:12:24", "2019-12-24 23:48:46", "2019:12:24 23:48:46 ", "2012-11-26T15:33:10",
                          "2012-11-26T15:33:10.000000Z", "2019:13:24 23:48:46", "''"})
    EXPECT_EQ(at(bad), -1) << bad;
}

TEST_F(HandOff, TheLibraryIsSearchedAroundTheDateForTheName) {
  NEED_MEDIA("IMG_20191224_234846.jpg");
  NEED_MEDIA("motion.mov");
  setenv("TZ", "UTC", 1);
  tzset();
  auto library = photos::Library::open(home / "Library");
  ASSERT_TRUE(library);
  const auto report = photos::importFiles(*library, {testMedia("IMG_20191224_234846.jpg"), testMedia("motion.mov")});
  ASSERT_EQ(report.count(photos::ImportEntry::Status::Imported), 2u);

  struct Case {
    const char* name;
    const char* date;
    bool found;
  };
  // The photo was taken on 24 December at 23:48:46. The second date is 20 h 11 min later and still
  // matches; the third is 32 h 11 min later and does not.
  const Case cases[] = {
      {"IMG_20191224_234846", "2019:12:24 23:48:46", true},   // the EXIF date, first pattern
      {"IMG_20191224_234846", "2019:12:25 20:00:00", true},   // within a day
      {"IMG_20191224_234846", "2019:12:26 08:00:00", false},  // more than a day away
      {"motion", "2012-11-26T15:33:10-0800", true},           // ISO with a zone, second pattern
      {"''", "2019:12:24 23:48:46", false},                   // the fallback name matches nothing
      {"", "2019:12:24 23:48:46", false},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, so a result cannot carry over into the next one.
    edit.clearHandOffFields();
    edit.extensionFilename = c.name;
    edit.createdDateString = c.date;
    const auto asset = HelperManager::ResolvePHAssetForSharedMedia(*library, edit);
    EXPECT_EQ(asset.has_value(), c.found) << c.name << " " << c.date;
    EXPECT_EQ(edit.wasPHAssetFoundForExtension, c.found);
  }
  edit.extensionFilename = "motion";
  edit.createdDateString = "yesterday";
  // Set beforehand, so that the final check can tell a cleared flag from one that was not touched.
  edit.wasPHAssetFoundForExtension = true;
  EXPECT_FALSE(HelperManager::ResolvePHAssetForSharedMedia(*library, edit));
  EXPECT_FALSE(edit.wasPHAssetFoundForExtension) << "an unreadable date clears the flag";
}

TEST_F(HandOff, OfTwoFilesWithOneNameOnlyTheOneInTheWindowMatches) {
  NEED_MEDIA("IMG_20191224_234846.jpg");
  setenv("TZ", "UTC", 1);
  tzset();
  auto library = photos::Library::open(home / "Library");
  ASSERT_TRUE(library);
  // Day 0 is the instant 2019:12:24 23:48:46 UTC, and each step adds 86400 seconds.
  const auto day = [](int d) { return std::chrono::system_clock::from_time_t(1577231326 + d * 86400); };
  std::string near, far;
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    // The library holds the name "holiday.jpg", while the search uses "holiday", as a hand-off
    // carries the name without its extension.
    near = r.createAsset({{photos::ResourceType::Photo, testMedia("IMG_20191224_234846.jpg"), "holiday.jpg", {}, {}}}, day(0));
    far = r.createAsset({{photos::ResourceType::Photo, testMedia("IMG_20191224_234846.jpg"), "holiday.jpg", {}, {}}}, day(5));
  }));
  edit.extensionFilename = "holiday";
  edit.createdDateString = "2019:12:24 23:48:46";
  const auto found = HelperManager::ResolvePHAssetForSharedMedia(*library, edit);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->localIdentifier, near);
  // This is 3 h 49 min before the second asset, dated 29 December at 23:48:46, and almost five
  // days after the first.
  edit.createdDateString = "2019:12:29 20:00:00";
  EXPECT_EQ(HelperManager::ResolvePHAssetForSharedMedia(*library, edit)->localIdentifier, far);
}
