// The pieces of an export that need no picture: option codes and device capabilities,
// the keyed archive, the caption and the captured metadata, and the album placement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "output/DeviceCapabilities.h"
#include "output/ExportMetadata.h"
#include "output/ExportOptions.h"
#include "output/KeyedArchive.h"
#include "output/PhotoExport.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/device/DeviceFacts.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/Importer.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/TempDir.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

// Changes the model, the system version and the main screen for the whole process, and they stay
// so until the Capabilities fixture resets them.
void useModel(const char* model, device::Idiom idiom = device::Idiom::Phone, const char* version = "17.0") {
  ::setenv("ORVANE_DEVICE_MODEL", model, 1);
  ::setenv("ORVANE_SYSTEM_VERSION", version, 1);
  device::Screen screen;
  screen.idiom = idiom;
  device::setMainScreen(screen);
}

// Tests that call useModel() belong in this fixture, since its TearDown restores the default
// screen and removes both variables.
struct Capabilities : testing_support::IsolatedHome {
  void TearDown() override {
    ::unsetenv("ORVANE_DEVICE_MODEL");
    ::unsetenv("ORVANE_SYSTEM_VERSION");
    device::setMainScreen(device::Screen{});
    IsolatedHome::TearDown();
  }
};

TEST_F(Capabilities, TheA9GenerationAndProRes) {
  struct Case {
    const char* model;
    device::Idiom idiom;
    const char* version;
    bool a9, proRes;
  };
  // The ProRes limit depends on the idiom: generation 13 is too low for a phone, which needs more
  // than 13, but enough for a tablet, which needs more than 12. The A9 answer rests on known
  // models, so an unknown one is not A9.
  const Case cases[] = {
      {"iPhone8,1", device::Idiom::Phone, "17.0", true, false},    // iPhone 6s
      {"iPhone8,4", device::Idiom::Phone, "17.0", true, false},    // iPhone SE
      {"iPhone14,2", device::Idiom::Phone, "17.0", false, true},   // generation 14 > 13
      {"iPhone13,2", device::Idiom::Phone, "17.0", false, false},  // generation 13
      {"iPad6,11", device::Idiom::Tablet, "17.0", true, false},    // iPad (2017)
      {"iPad13,4", device::Idiom::Tablet, "17.0", false, true},    // generation 13 > 12
      {"iPhone99,9", device::Idiom::Phone, "17.0", false, true},   // unknown model: not A9
      {"Standard PC (Q35 + ICH9, 2009)", device::Idiom::Phone, "17.0", false, true},  // a computer
      {"Workstation", device::Idiom::Phone, "13.0", false, false},  // no digits
  };
  for (const Case& c : cases) {
    useModel(c.model, c.idiom, c.version);
    EXPECT_EQ(HelperManager::isA9Chip(), c.a9) << c.model;
    EXPECT_EQ(HelperManager::isProResSupported(), c.proRes) << c.model << " on " << c.version;
  }
  useModel("iPhone8,2");
  EXPECT_EQ(HelperManager::getiPhoneModel(), "iPhone 6s Plus");
  EXPECT_FALSE(HelperManager::getiPadModel());
}

// Goes through three starts with one store: an empty store, saved choices, and a device with an A9
// chip.
TEST_F(Capabilities, DefaultExportOptions) {
  prefs::PreferencesStore store(home / "settings.json");
  PipelineStateManager state;
  useModel("iPhone14,2");
  HelperManager::InitDefaultExportOptions(state, store);
  EXPECT_EQ(state.photoExportOption, "95");
  EXPECT_EQ(state.videoExportOption, "300");
  // The defaults are written to the store as well as to the state, so the next start finds them as
  // saved values.
  EXPECT_EQ(UserDefaultsManager::GetPhotoExportOption(store), "95");
  EXPECT_EQ(UserDefaultsManager::GetVideoExportOption(store), "300");

  // Values that differ from the defaults, to show that a saved choice is kept.
  UserDefaultsManager::SavePhotoExportOption("250", store);
  UserDefaultsManager::SaveVideoExportOption("280", store);
  HelperManager::InitDefaultExportOptions(state, store);
  EXPECT_EQ(state.photoExportOption, "250");
  EXPECT_EQ(state.videoExportOption, "280");

  useModel("iPhone8,1");  // A9: H.264 high quality at every start
  HelperManager::InitDefaultExportOptions(state, store);
  EXPECT_EQ(state.videoExportOption, "400");
  // On an A9 device the saved "280" is replaced in the store too, so the earlier choice does not
  // come back on another device model.
  EXPECT_EQ(UserDefaultsManager::GetVideoExportOption(store), "400");
}

// The bytes were checked with a property-list reader: {"$version": 100000, "$archiver":
// "NSKeyedArchiver", "$top": {"root": UID(1)}, "$objects": ["$null", root]}.
TEST(KeyedArchive, AnEmptyStringAndTheNumberTwo) {
  const auto hex = [](const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char b[3];
    // The buffer holds two hex digits and the terminating zero that snprintf writes.
    for (std::uint8_t x : bytes) std::snprintf(b, sizeof b, "%02x", x), text += b;
    return text;
  };
  // Both archives begin with the same bytes, so this part is written once; they differ from the
  // archived value onwards.
  const std::string head =
      "62706c6973743030d4010305090204060a582476657273696f6e12000186a0592461726368697665725f100f4e534b6579656441726368"
      "697665725424746f70d1070854726f6f74800158246f626a65637473a20b0c55246e756c6c";
  EXPECT_EQ(hex(keyedArchiveOfString("")),
            head + "5008111a1f293b4043484a53565c0000000000000101000000000000000d0000000000000000000000000000005d");
  EXPECT_EQ(hex(keyedArchiveOfNumber(2.0)),
            head + "23400000000000000008111a1f293b4043484a53565c0000000000000101000000000000000d00000000000000000000000000000065");
}

TEST(ExportMetadata, CaptionAndCapturedProperties) {
  EXPECT_EQ(HelperManager::exportIptc("")["Caption/Abstract"], "Created with Orvane app");
  EXPECT_EQ(HelperManager::exportIptc("None")["Caption/Abstract"], "Created with Orvane app") << "the no-film entry";
  EXPECT_EQ(HelperManager::exportIptc("Kiteday 100")["Caption/Abstract"], "Created with Orvane app. Profile 'Kiteday 100'");
  // A line break becomes one space, and so does the pair \r\n. The \r at the end also leaves a
  // space, hence "day '".
  EXPECT_EQ(HelperManager::exportIptc("Night\nand\r\nday\r")["Caption/Abstract"],
            "Created with Orvane app. Profile 'Night and day '");
  EXPECT_EQ(HelperManager::exportIptc("")["OriginatingProgram"], "Orvane for iOS");
  EXPECT_EQ(HelperManager::exportIptc("")["ProgramVersion"], "4.0");

  // The Exif size of 100 by 50 disagrees with the pixel size of 4000 by 3000 on purpose, so the
  // checks can show which one wins.
  img::Properties p = {{"Orientation", 6}, {"PixelWidth", 4000}, {"PixelHeight", 3000},
                       {"{TIFF}", {{"Orientation", 6}, {"Make", "Xiaomi"}}},
                       {"{Exif}", {{"PixelXDimension", 100}, {"PixelYDimension", 50}}},
                       {"{MakerApple}", {{"11", "x"}, {"51", 1}, {"52", 2}, {"53", 3}, {"8", "kept"}}}};
  const img::Properties c = HelperManager::cleanedMetadata(p);
  // The orientation goes in as the number 6 and comes out as the text "1", in both places where it
  // is stored.
  EXPECT_EQ(c["Orientation"], "1");
  EXPECT_EQ(c["{TIFF}"]["Orientation"], "1");
  EXPECT_EQ(c["{TIFF}"]["Make"], "Xiaomi");
  EXPECT_EQ(c["{Exif}"]["PixelXDimension"], 4000);
  EXPECT_EQ(c["{Exif}"]["PixelYDimension"], 3000);
  // Entries 11, 51, 52 and 53 are removed, while the others in the dictionary stay.
  EXPECT_EQ(c["{MakerApple}"], (img::Properties{{"8", "kept"}}));
  // Without an Exif dictionary in the input none is added, even though a pixel width is there to
  // fill in.
  EXPECT_FALSE(HelperManager::cleanedMetadata({{"PixelWidth", 1}}).contains("{Exif}"));

  // "yyyy:MM:dd HH:mm:ss" in local time.
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  // Second 0 is midnight UTC, and Kolkata is 5 h 30 min ahead. The result is therefore local time,
  // whatever the function's name says.
  EXPECT_EQ(HelperManager::getUTCFormateDate(std::chrono::system_clock::from_time_t(0)), "1970:01:01 05:30:00");
  ::unsetenv("TZ");
  ::tzset();
}

// Starts each test with a new library of four images that belong to no album yet. The helpers look
// up albums by title and list their members, so the tests compare what the library holds after a
// placement.
struct AlbumPlacement : testing_support::IsolatedHome {
  std::shared_ptr<photos::Library> library;
  std::vector<std::string> assets;

  void SetUp() override {
    IsolatedHome::SetUp();
    library = photos::Library::open(home / "library");
    ASSERT_TRUE(library);
    for (int i = 0; i < 4; ++i) {
      img::Bitmap b = img::Bitmap::make(8, 8, img::PixelFormat::RGBA8);
      // The first row is 8 pixels of 4 bytes, which makes 32. The value is 10, 50, 90 or 130, so
      // the four files differ.
      std::fill(b.row(0), b.row(0) + 32, std::uint8_t(40 * i + 10));
      const fs::path file = home / ("p" + std::to_string(i) + ".png");
      img::writeImage(b, file, img::WriteFormat::PNG, img::Properties::object());
      std::string id;
      ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) { id = r.createAssetFromImage(file); }));
      assets.push_back(id);
    }
  }
  // Returns a list because several albums may bear the same title.
  std::vector<photos::AssetCollection> albumsTitledOrvane() {
    std::vector<photos::AssetCollection> found;
    for (const auto& a : library->fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny))
      if (a.localizedTitle == "Orvane") found.push_back(a);
    return found;
  }
  std::vector<std::string> members(const photos::AssetCollection& album) {
    std::vector<std::string> ids;
    for (const auto& a : library->fetchAssetsInCollection(album)) ids.push_back(a.localIdentifier);
    // Sorted, so comparisons do not depend on the order within the album.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The placement reports its end through a callback, so this waits for it. The limit of 10 s
  // makes a missing callback a failure and not a test that hangs. A failed ASSERT leaves this
  // helper alone; the calling test goes on.
  void place(const std::string& id) {
    std::promise<void> done;
    HelperManager::HandleAlbumCreationForAsset(*library, *library->asset(id), [&done] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
};

TEST_F(AlbumPlacement, CreatesTheAlbumWhenThereIsNone) {
  place(assets[0]);
  const auto albums = albumsTitledOrvane();
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(members(albums[0]), std::vector<std::string>{assets[0]});
  place(assets[1]);
  // The second placement finds the album made by the first and adds to it, so there is still one.
  ASSERT_EQ(albumsTitledOrvane().size(), 1u);
  EXPECT_EQ(members(albumsTitledOrvane()[0]).size(), 2u);
}

TEST_F(AlbumPlacement, EmptiesDuplicatesIntoTheFirst) {
  std::string first, second;
  // Asset 0 goes into the first album, 1 and 2 into the second, and 3 into neither. Placing asset
  // 3 must then bring all four together in the first.
  ASSERT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
    // The identifier returned here can be used at once, within the same change, to add assets.
    first = r.createAlbum("Orvane");
    r.addAssets(first, {assets[0]});
    second = r.createAlbum("Orvane");
    r.addAssets(second, {assets[1], assets[2]});
  }));
  const auto before = albumsTitledOrvane();
  ASSERT_EQ(before.size(), 2u);
  place(assets[3]);
  const auto after = albumsTitledOrvane();
  ASSERT_EQ(after.size(), 2u) << "duplicates are emptied, not deleted";
  std::vector<std::string> all = assets;
  // members() returns sorted identifiers, so the expected list has to be sorted as well.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(members(after[0]), all);
  EXPECT_TRUE(members(after[1]).empty());
}

}  // namespace
