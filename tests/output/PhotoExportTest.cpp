// Photo exports into a real photo library, with the written files read back by exiftool.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <regex>

#include "output/ExportHooks.h"
#include "output/ExportMetadata.h"
#include "output/KeyedArchive.h"
#include "output/PhotoExport.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/Importer.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using testing_support::commandOutput;

// One tag as exiftool prints it (-n: numbers as numbers).
std::string exif(const fs::path& file, const std::string& tag, bool numeric = false) {
  return commandOutput("exiftool -s3 " + std::string(numeric ? "-n " : "") + "-" + tag + " '" + file.string() + "'");
}

// The sum of the luminance quantisation table of a baseline JPEG, and what libjpeg makes
// of `quality` (its standard table scaled, each entry within 1 and 255).
int luminanceTableSum(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (std::size_t i = 2; i + 4 < bytes.size(); ++i)
    if (std::uint8_t(bytes[i]) == 0xFF && std::uint8_t(bytes[i + 1]) == 0xDB && (bytes[i + 4] & 0x0F) == 0) {
      int sum = 0;
      for (int k = 0; k < 64; ++k) sum += std::uint8_t(bytes[i + 5 + k]);
      return sum;
    }
  return -1;
}
int expectedLuminanceSum(int quality) {
  static const int table[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  int sum = 0;
  for (int v : table) sum += std::clamp((v * scale + 50) / 100, 1, 255);
  return sum;
}

struct RecordingHooks final : ExportHooks {
  std::vector<std::string> alerts;
  std::vector<bool> ticks;
  int previews = 0;
  void playExportStartAnimation(std::function<void()> then) override { then(); }
  void HideClockIndicatorAndShowSavedTick(bool afterShare) override { ticks.push_back(afterShare); }
  void TriggerImageProcessing() override { ++previews; }
  void showNoInternetConnectionAlert() override { alerts.push_back("no network"); }
  void showAlert(const std::string& title, const std::string& message, const std::string& button) override {
    alerts.push_back(title + "|" + message + "|" + button);
  }
};

template <class T>
T waitPumping(std::future<T>& future) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the export did not finish");
    dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(20));
  }
  dispatch::pumpableMain().pump();
  return future.get();
}

struct PhotoExportTest : testing_support::IsolatedHome {
  std::shared_ptr<photos::Library> library;
  photos::Asset source;
  PipelineStateManager state;
  RecordingHooks hooks;

  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "library");
    ASSERT_TRUE(library);
    // A camera photo stored on its side (orientation 6), 64 x 48 as stored.
    img::Bitmap b = img::Bitmap::make(64, 48, img::PixelFormat::RGBA8);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        std::uint8_t* p = b.row(y) + 4 * x;
        p[0] = std::uint8_t(4 * x), p[1] = std::uint8_t(5 * y), p[2] = 90, p[3] = 255;
      }
    img::Properties properties = img::Properties::object();
    properties["Orientation"] = 6;
    properties["{TIFF}"]["Make"] = "Canon";
    properties["{TIFF}"]["DateTime"] = "2020:05:06 07:08:09";
    properties["{Exif}"]["DateTimeOriginal"] = "2020:05:06 07:08:09";
    const fs::path file = home / "IMG_0042.JPG";
    ASSERT_TRUE(img::writeImage(b, file, img::WriteFormat::JPEG, properties));
    ASSERT_EQ(photos::importFiles(*library, {file}).count(photos::ImportEntry::Status::Imported), 1u);
    source = *library->fetchAssets().begin();

    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    const auto decoded = img::readImage(file);
    state.unprocessedImageLarge = img::orientedUpright(decoded->bitmap, decoded->orientation);
    preparePhoneViewport(state, state.unprocessedImageLarge, device::Screen{}, 5);
    std::promise<void> captured;
    auto done = captured.get_future();
    HelperManager::ExtractMetadata(*library, source, state, hooks, [&captured] { captured.set_value(); });
    waitPumping(done);
  }

  img::Image picture() const { return img::Image::fromBitmap(state.unprocessedImageLarge); }

  // A mode-1 export; the saved asset's identifier ("" when not saved).
  std::string save(const std::string& code, bool update = false, const std::string& film = "Kiteday 100") {
    state.photoExportOption = code;
    state.replaceExistingAsset = update;
    std::promise<std::pair<bool, std::string>> result;
    auto saved = result.get_future();
    PhotoExportSession session{state, library, source, film, hooks,
                               [&result](bool ok, const std::string& id) { result.set_value({ok, id}); }};
    DoExport(session, picture(), 1, false);
    const auto [ok, id] = waitPumping(saved);
    return ok ? id : std::string();
  }

  fs::path fileOf(const std::string& id, photos::Version version = photos::Version::Original) {
    return library->fileFor(*library->asset(id), version)->file;
  }

  bool inAppAlbum(const std::string& id) {
    for (const auto& album : library->fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny))
      if (album.localizedTitle == "Orvane")
        for (const auto& a : library->fetchAssetsInCollection(album))
          if (a.localIdentifier == id) return true;
    return false;
  }
};

TEST_F(PhotoExportTest, NewAssetsInEachFormatWithTheirQualityAndMetadata) {
  EXPECT_EQ(hooks.previews, 1) << "the capture asks for a new preview";
  EXPECT_TRUE(state.useTimestamp);
  struct Case {
    const char* code;
    const char* type;
    int quality;  // JPEG only
  };
  for (const Case& c : {Case{"80", "JPEG", 80}, Case{"95", "JPEG", 99}, Case{"100", "JPEG", 100}, Case{"", "JPEG", 99},
                        Case{"200", "TIFF", 0}, Case{"250", "PNG", 0}}) {
    const std::string id = save(c.code);
    ASSERT_FALSE(id.empty()) << c.code;
    const fs::path file = fileOf(id);
    EXPECT_EQ(exif(file, "FileType"), c.type) << c.code;
    if (c.quality) {
      EXPECT_EQ(luminanceTableSum(file), expectedLuminanceSum(c.quality)) << c.code;
    }
    EXPECT_TRUE(inAppAlbum(id)) << c.code;
    const std::string name = library->resources(*library->asset(id)).front().originalFilename;
    const std::string extension = std::string(c.type) == "TIFF" ? "tiff" : std::string(c.type) == "PNG" ? "png" : "JPG";
    EXPECT_TRUE(std::regex_match(name, std::regex("Orvane-IMG-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\." + extension)))
        << name;
  }

  // The metadata of a saved JPEG: upright, the source's size, the caption, the export time.
  const auto before = std::chrono::system_clock::now();
  const fs::path file = fileOf(save("95"));
  EXPECT_EQ(exif(file, "Orientation", true), "1");
  EXPECT_EQ(exif(file, "ExifImageWidth"), "64");  // PixelWidth as read at open: the stored width
  EXPECT_EQ(exif(file, "ExifImageHeight"), "48");
  EXPECT_EQ(exif(file, "ImageWidth"), "48");  // the picture itself is upright
  EXPECT_EQ(exif(file, "Caption-Abstract"), "Created with Orvane app. Profile 'Kiteday 100'");
  EXPECT_EQ(exif(file, "OriginatingProgram"), "Orvane for iOS");
  EXPECT_EQ(exif(file, "ProgramVersion"), "4.0");
  EXPECT_EQ(exif(file, "Make"), "Canon");
  EXPECT_EQ(exif(file, "DateTimeOriginal"), "2020:05:06 07:08:09");
  const std::string modified = exif(file, "ModifyDate");
  EXPECT_TRUE(modified == HelperManager::getUTCFormateDate(before) ||
              modified == HelperManager::getUTCFormateDate(std::chrono::system_clock::now()))
      << modified;
}

TEST_F(PhotoExportTest, WithoutAFilmTheCaptionIsTheAppAlone) {
  const fs::path file = fileOf(save("95", false, ""));
  EXPECT_EQ(exif(file, "Caption-Abstract"), "Created with Orvane app");
}

TEST_F(PhotoExportTest, UnreadablePropertiesMeanNoMetadataAtAll) {
  state.metadata.reset();
  const fs::path file = fileOf(save("95"));
  EXPECT_EQ(exif(file, "Caption-Abstract"), "");
  EXPECT_EQ(exif(file, "Make"), "");
  EXPECT_EQ(exif(file, "DateTimeOriginal"), "");
}

TEST_F(PhotoExportTest, UpdatingTheOriginalWritesJpegWithTheEditRecorded) {
  const std::string id = save("200", true);  // TIFF chosen, but an update is always JPEG
  ASSERT_EQ(id, source.localIdentifier);
  const fs::path current = fileOf(id, photos::Version::Current);
  EXPECT_EQ(exif(current, "FileType"), "JPEG");
  EXPECT_EQ(luminanceTableSum(current), expectedLuminanceSum(99));
  const auto adjustment = library->adjustmentData(*library->asset(id));
  ASSERT_TRUE(adjustment);
  EXPECT_EQ(adjustment->formatIdentifier, "Orvane");
  EXPECT_EQ(adjustment->formatVersion, "1.0");
  EXPECT_EQ(adjustment->data, keyedArchiveOfString(""));
  EXPECT_TRUE(inAppAlbum(id));
  EXPECT_EQ(library->fetchAssets().count(), 1u) << "no new asset";
}

// A share right after a save clears the temporary directory while the library has not
// taken the saved file in yet: that file must survive until it has.
TEST_F(PhotoExportTest, ClearingTheTemporaryDirectorySparesAFileAwaitingImport) {
  state.photoExportOption = "95";
  const fs::path stale = foundation::temporaryDirectory() / "left-over.txt";
  testing_support::writeText(stale, "from an earlier export");

  // Hold the library's change queue so the import waits behind the share.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  library->performChanges([released](photos::ChangeRequest&) { released.wait(); }, [](bool, const std::string&) {});

  std::promise<std::pair<bool, std::string>> result;
  auto saved = result.get_future();
  PhotoExportSession session{state, library, source, "", hooks,
                             [&result](bool ok, const std::string& id) { result.set_value({ok, id}); }};
  DoExport(session, picture(), 1, false);
  std::vector<fs::path> waiting;
  for (const auto& e : fs::directory_iterator(foundation::temporaryDirectory()))
    if (e.path().filename().string().rfind("Orvane-IMG-", 0) == 0) waiting.push_back(e.path());
  ASSERT_EQ(waiting.size(), 1u);

  // The share: mode 3 renders the picture afresh into QelToSocial.png.
  state.cropRotateView = std::make_shared<NoCrop>();
  const auto share = DoExport(session, std::nullopt, 3, false);
  ASSERT_TRUE(share && share->instagramURL);
  EXPECT_TRUE(fs::exists(*share->instagramURL));
  EXPECT_FALSE(fs::exists(stale)) << "the rest of the directory is cleared";
  EXPECT_TRUE(fs::exists(waiting[0])) << "the file awaiting import is spared";

  release.set_value();
  const auto [ok, id] = waitPumping(saved);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(img::readImage(fileOf(id)));
}

TEST_F(PhotoExportTest, InstagramHandOffThroughTheDesktop) {
  PhotoExportSession session{state, library, source, "", hooks, {}};
  const auto pump = [] {
    for (int i = 0; i < 10; ++i) dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(20));
  };
  // No handler for instagram: links.
  IsInsta(session, true, source.localIdentifier);
  pump();
  ASSERT_EQ(hooks.alerts.size(), 1u);
  EXPECT_EQ(hooks.alerts[0], "|Instagram is not available. Please install it from App Store|OK");
  EXPECT_EQ(state.feedbackMode, -1);
  EXPECT_EQ(hooks.ticks, std::vector<bool>{true});

  // A handler registered with the desktop receives the library deep link.
  const fs::path received = home / "received.txt";
  const fs::path applications = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
  fs::create_directories(applications);
  const fs::path script = home / "handler.sh";
  // Written aside and moved into place, so that the file appears whole: the shell creates the target
  // of a redirection before the command writes into it.
  testing_support::writeText(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + received.string() + ".part' && mv '" +
                                         received.string() + ".part' '" + received.string() + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  testing_support::writeText(applications / "orvane-test-instagram.desktop",
                             "[Desktop Entry]\nType=Application\nName=Test\nExec=" + script.string() +
                                 " %u\nMimeType=x-scheme-handler/instagram;\nNoDisplay=true\n");
  ASSERT_EQ(commandOutput("xdg-mime default orvane-test-instagram.desktop x-scheme-handler/instagram; echo $?"), "0");
  state.feedbackMode = 0;
  ::setenv("WAYLAND_DISPLAY", "orvane-test", 1);  // a desktop session: xdg-open uses scheme handlers there
  IsInsta(session, true, source.localIdentifier);
  pump();
  ::unsetenv("WAYLAND_DISPLAY");
  for (int i = 0; i < 100 && !fs::exists(received); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(received);
  const std::string link((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(link, "instagram://library?LocalIdentifier=" + source.localIdentifier);
  EXPECT_EQ(hooks.alerts.size(), 1u) << "no further alert";
  EXPECT_EQ(state.feedbackMode, 0);

  IsInsta(session, false, source.localIdentifier);  // without the flag nothing happens
  pump();
  EXPECT_EQ(hooks.ticks.size(), 2u);
}

}  // namespace
