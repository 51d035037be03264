// Photo exports into a real photo library, with the written files read back by exiftool.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <set>
#include <sstream>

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
#include "platform/raw/RawDecoder.h"
#include "tests/output/ExportTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

using namespace orvane;
namespace fs = std::filesystem;

namespace {

using testing_support::commandOutput;

// One tag as exiftool prints it (-n: numbers as numbers).
std::string exif(const fs::path& file, const std::string& tag, bool numeric = false) {
  return commandOutput("exiftool -s3 " + std::string(numeric ? "-n " : "") + "-" + tag + " '" + file.string() + "'");
}

// Every tag exiftool reads in each file, by group and name ("IFD0:Make"; a repeated tag
// gets "Copy1:" and so on after its group), numbers as numbers: one exiftool run for all.
std::vector<nlohmann::json> allTags(const std::vector<fs::path>& files) {
  std::string command = "exiftool -j -a -G1:4 -n";
  for (const fs::path& file : files) command += " '" + file.string() + "'";
  const auto tags = nlohmann::json::parse(commandOutput(command), nullptr, false);
  if (!tags.is_array() || tags.size() != files.size()) return std::vector<nlohmann::json>(files.size(), nlohmann::json::object());
  return std::vector<nlohmann::json>(tags.begin(), tags.end());
}

// A tag's value as text, whether exiftool gave it as a text or as a number.
std::string text(const nlohmann::json& tags, const std::string& tag) {
  if (!tags.contains(tag)) return "";
  return tags[tag].is_string() ? tags[tag].get<std::string>() : tags[tag].dump();
}

// Tags that belong to the file rather than to the photo: the file system's, exiftool's,
// the container's and the colour profile's, the embedded thumbnail and preview images
// (stale once edited), and the IPTC section with its XMP mirror (replaced on export).
bool aboutTheFile(const std::string& tag) {
  if (tag.find(":PreviewImage") != std::string::npos) return true;
  for (const char* group : {"SourceFile", "ExifTool:", "System:", "File:", "Composite:", "JFIF:", "ICC", "IFD1:", "MPF",
                            "MPImage", "IPTC:", "Photoshop:", "XMP", "PNG"})
    if (tag.rfind(group, 0) == 0) return true;
  return false;
}

// What a TIFF says about how it stores its own picture.
bool tiffStorage(const std::string& tag) {
  static const std::set<std::string> storage = {
      "IFD0:ImageWidth",      "IFD0:ImageHeight",       "IFD0:BitsPerSample",           "IFD0:Compression",
      "IFD0:StripOffsets",    "IFD0:SamplesPerPixel",   "IFD0:RowsPerStrip",            "IFD0:StripByteCounts",
      "IFD0:ExtraSamples",    "IFD0:SampleFormat",      "IFD0:PhotometricInterpretation", "IFD0:PlanarConfiguration",
      "IFD0:Predictor",       "IFD0:YCbCrPositioning"};
  return storage.count(tag) > 0;
}

// The tags an export sets by rule, with the values it sets; every other tag of the source
// must come out as it went in, and no other tag may appear.
std::vector<std::string> metadataDifferences(const nlohmann::json& source, const nlohmann::json& saved,
                                             const std::map<std::string, nlohmann::json>& set, bool tiff) {
  std::vector<std::string> differences;
  for (const auto& [tag, value] : source.items()) {
    if (aboutTheFile(tag) || set.count(tag) || (tiff && tiffStorage(tag))) continue;
    if (!saved.contains(tag))
      differences.push_back("lost " + tag);
    else if (saved[tag] != value)
      differences.push_back(tag + " changed from " + value.dump() + " to " + saved[tag].dump());
  }
  for (const auto& [tag, value] : saved.items())
    if (!aboutTheFile(tag) && !set.count(tag) && !(tiff && tiffStorage(tag)) && !source.contains(tag))
      differences.push_back("added " + tag + " = " + value.dump());
  for (const auto& [tag, value] : set)
    if (saved.value(tag, nlohmann::json()) != value)
      differences.push_back(tag + " is " + saved.value(tag, nlohmann::json()).dump() + ", not " + value.dump());
  return differences;
}

// Exports stamp this time, which is 2023-11-15 03:43:20 in the time zone the tests pin.
const auto kExportTime = std::chrono::system_clock::from_time_t(1700000000);
constexpr const char* kExportTimeText = "2023:11:15 03:43:20";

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

using orvane::output_test::RecordingHooks;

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
  std::optional<std::string> savedZone;

  void SetUp() override {
    IsolatedHome::SetUp();
    // Half an hour off a whole hour east of UTC, so that neither UTC nor a rounded
    // offset passes for local time.
    const char* zone = std::getenv("TZ");
    savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    ::setenv("TZ", "IST-5:30", 1);
    ::tzset();
    library = photos::Library::open(home / "library");
    ASSERT_TRUE(library);
    // A camera photo stored on its side (orientation 6), 64 x 48 as stored.
    const img::Bitmap b = output_test::gradientPicture(64, 48);
    img::Properties properties = img::Properties::object();
    properties["Orientation"] = 6;
    properties["{TIFF}"]["Make"] = "Canon";
    properties["{TIFF}"]["DateTime"] = "2020:05:06 07:08:09";
    properties["{Exif}"]["DateTimeOriginal"] = "2020:05:06 07:08:09";
    const fs::path file = home / "IMG_0042.JPG";
    ASSERT_TRUE(img::writeImage(b, file, img::WriteFormat::JPEG, properties));

    state.resetForSession();
    state.applySetupDefaults("Dust&Scratches_1_2.png");
    state.makeContext(false);
    const auto decoded = img::readImage(file);
    state.unprocessedImageLarge = img::orientedUpright(decoded->bitmap, decoded->orientation);
    preparePhoneViewport(state, state.unprocessedImageLarge, device::Screen{}, 5);
    open(file);
  }

  void TearDown() override {
    if (savedZone)
      ::setenv("TZ", savedZone->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    IsolatedHome::TearDown();
  }

  // Imports a photo and opens it as the editor does: `source`, and its properties captured.
  void open(const fs::path& file) {
    const auto before = library->fetchAssets().count();
    ASSERT_EQ(photos::importFiles(*library, {file}).count(photos::ImportEntry::Status::Imported), 1u);
    ASSERT_EQ(library->fetchAssets().count(), before + 1);
    for (const auto& asset : library->fetchAssets())
      if (library->resources(asset).front().originalFilename == file.filename().string()) source = asset;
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
    session.now = [] { return kExportTime; };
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
  const Case cases[] = {{"80", "JPEG", 80}, {"95", "JPEG", 99}, {"100", "JPEG", 100},
                        {"", "JPEG", 99},   {"200", "TIFF", 0},  {"250", "PNG", 0}};
  std::vector<fs::path> files;
  for (const Case& c : cases) {
    const std::string id = save(c.code);
    ASSERT_FALSE(id.empty()) << c.code;
    files.push_back(fileOf(id));
    if (c.quality) {
      EXPECT_EQ(luminanceTableSum(files.back()), expectedLuminanceSum(c.quality)) << c.code;
    }
    EXPECT_TRUE(inAppAlbum(id)) << c.code;
    const std::string name = library->resources(*library->asset(id)).front().originalFilename;
    const std::string extension = std::string(c.type) == "TIFF" ? "tiff" : std::string(c.type) == "PNG" ? "png" : "JPG";
    EXPECT_TRUE(std::regex_match(name, std::regex("Orvane-IMG-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\." + extension)))
        << name;
  }

  // The metadata in every format: upright, the source's size, the caption, the export
  // time in local time.
  const auto tags = allTags(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& t = tags[i];
    const char* code = cases[i].code;
    EXPECT_EQ(text(t, "File:FileType"), cases[i].type) << code;
    EXPECT_EQ(text(t, "IFD0:Orientation"), "1") << code;
    EXPECT_EQ(text(t, "ExifIFD:ExifImageWidth"), "64") << code;  // PixelWidth as read at open: the stored width
    EXPECT_EQ(text(t, "ExifIFD:ExifImageHeight"), "48") << code;
    EXPECT_EQ(text(t, "Composite:ImageSize"), "48 64") << code;  // the picture itself is upright
    EXPECT_EQ(text(t, "IPTC:Caption-Abstract"), "Created with Orvane app. Profile 'Kiteday 100'") << code;
    EXPECT_EQ(text(t, "IPTC:OriginatingProgram"), "Orvane for iOS") << code;
    EXPECT_EQ(text(t, "IPTC:ProgramVersion"), "4.0") << code;
    EXPECT_EQ(text(t, "IFD0:Make"), "Canon") << code;
    EXPECT_EQ(text(t, "ExifIFD:DateTimeOriginal"), "2020:05:06 07:08:09") << code;
    EXPECT_EQ(text(t, "IFD0:ModifyDate"), kExportTimeText) << code;
  }
}

// Real photos keep every tag through an export in each format: maker notes, GPS and all,
// but for the few the export sets by rule.
TEST_F(PhotoExportTest, RealPhotosKeepEveryTagInEachFormat) {
  const std::vector<std::string> photos = {"IMG_20191224_234846.jpg", "sony-alpha-6000.jpg", "IMG_0001.JPG"};
  for (const std::string& name : photos)
    if (!testing_support::testMedia(name)) GTEST_SKIP() << testing_support::missingTestMedia(name);
  for (const std::string& name : photos) {
    const fs::path copy = home / name;  // the import takes the file in
    fs::copy_file(*testing_support::testMedia(name), copy);
    const nlohmann::json original = allTags({copy})[0];
    open(copy);
    const std::map<std::string, nlohmann::json> set = {
        {"IFD0:Orientation", 1},
        {"IFD0:ModifyDate", kExportTimeText},
        {"ExifIFD:ExifImageWidth", original["File:ImageWidth"]},
        {"ExifIFD:ExifImageHeight", original["File:ImageHeight"]}};
    const std::vector<std::string> codes = {"80", "95", "100", "200", "250"};
    std::vector<fs::path> files;
    for (const std::string& code : codes) {
      const std::string id = save(code);
      ASSERT_FALSE(id.empty()) << name << " " << code;
      files.push_back(fileOf(id));
    }
    const auto saved = allTags(files);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(metadataDifferences(original, saved[i], set, codes[i] == "200"), std::vector<std::string>{})
          << name << " saved as " << codes[i] << ": " << original.size() << " tags in, " << saved[i].size() << " out";
      std::vector<std::string> iptc;
      for (const auto& [tag, value] : saved[i].items())
        if (tag.rfind("IPTC:", 0) == 0) iptc.push_back(tag + "=" + text(saved[i], tag));
      EXPECT_EQ(iptc, (std::vector<std::string>{"IPTC:Caption-Abstract=Created with Orvane app. Profile 'Kiteday 100'",
                                                "IPTC:OriginatingProgram=Orvane for iOS", "IPTC:ProgramVersion=4.0"}))
          << name << " saved as " << codes[i];
    }
  }
}

// The tag numbers of a file's Apple maker note entries (exiftool shows entry 3, a
// property list, as its parts, without a number).
std::set<int> appleEntries(const fs::path& file) {
  std::istringstream lines(commandOutput("exiftool -a -u -D -G1 -s -Apple:all '" + file.string() + "'"));
  std::set<int> tags;
  for (std::string group, id; lines >> group >> id; lines.ignore(1 << 20, '\n'))
    if (group == "[Apple]" && id.find_first_not_of("0123456789") == std::string::npos) tags.insert(std::stoi(id));
  return tags;
}

// An iPhone photo whose maker note holds entries 11, 51, 52 and 53: saved without those
// four, with every other entry.
TEST_F(PhotoExportTest, TheAppleMakerNoteLosesFourEntriesOnly) {
  const auto photo = testing_support::testMedia("IMG_0001.JPG");
  if (!photo) GTEST_SKIP() << testing_support::missingTestMedia("IMG_0001.JPG");
  std::ifstream in(*photo, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Its note's entries are 1-8, 12-16 and 20: renumbered in order, 12 becomes 11 and
  // 15, 16 and 20 become 51, 52 and 53.
  const std::size_t note = bytes.find(std::string("Apple iOS\0", 10));
  ASSERT_NE(note, std::string::npos);
  const std::map<int, int> renumbered = {{12, 11}, {15, 51}, {16, 52}, {20, 53}};
  const int count = std::uint8_t(bytes[note + 14]) << 8 | std::uint8_t(bytes[note + 15]);
  for (int i = 0; i < count; ++i) {
    char* tag = &bytes[note + 16 + 12 * std::size_t(i)];
    const auto to = renumbered.find(std::uint8_t(tag[0]) << 8 | std::uint8_t(tag[1]));
    if (to != renumbered.end()) tag[0] = char(to->second >> 8), tag[1] = char(to->second & 0xFF);
  }
  const fs::path file = home / "IMG_0002.JPG";
  testing_support::writeText(file, bytes);
  ASSERT_EQ(appleEntries(file), (std::set<int>{1, 2, 4, 5, 6, 7, 8, 11, 13, 14, 51, 52, 53}));
  open(file);
  EXPECT_EQ(appleEntries(fileOf(save("95"))), (std::set<int>{1, 2, 4, 5, 6, 7, 8, 13, 14}));
}

TEST_F(PhotoExportTest, WithoutAFilmTheCaptionIsTheAppAlone) {
  const fs::path file = fileOf(save("95", false, ""));
  EXPECT_EQ(exif(file, "Caption-Abstract"), "Created with Orvane app");
}

// A RAW photo's export says which lens was corrected and how; one whose lens was left as
// shot (unknown to the database, or corrections off) says nothing of the kind.
TEST_F(PhotoExportTest, ARawPhotosLensCorrectionsAreRecorded) {
  struct Case {
    raw::CorrectedLens lens;
    const char* model;
    const char* history;
  };
  const Case cases[] = {
      {{"Canon EF-S 18-55mm f/3.5-5.6", true, true, false}, "Canon EF-S 18-55mm f/3.5-5.6",
       "Lens corrections for Canon EF-S 18-55mm f/3.5-5.6 (lensfun): distortion, vignetting"},
      {{"Sigma 10-20mm", false, false, true}, "Sigma 10-20mm",
       "Lens corrections for Sigma 10-20mm (lensfun): lateral chromatic aberration"},
      {{}, "", ""}};
  const img::Properties captured = *state.metadata;
  for (const Case& c : cases) {
    auto camera = std::make_shared<raw::CameraImage>();
    camera->cameraFromXyz = {{{3.240970, -1.537383, -0.498611}, {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}}};
    camera->correctedLens = c.lens;
    state.isRAWMode = true;
    state.rawFilter = std::make_shared<raw::RawDecoderFilter>(camera);
    state.metadata = captured;
    const auto tags = allTags({fileOf(save("95"))})[0];
    EXPECT_EQ(text(tags, "ExifIFD:LensModel"), c.model) << c.model;
    EXPECT_EQ(text(tags, "IFD0:ImageHistory"), c.history) << c.model;
    EXPECT_EQ(text(tags, "IFD0:Make"), "Canon") << "the captured entries stay";
  }
  // The lens the camera recorded is not renamed.
  state.metadata = captured;
  (*state.metadata)["{Exif}"]["LensModel"] = "EF-S18-55mm f/3.5-5.6";
  state.rawFilter = std::make_shared<raw::RawDecoderFilter>(
      std::make_shared<raw::CameraImage>(raw::CameraImage{{}, {}, {}, {1, 1, 1}, 0, {"Canon EF-S 18-55mm f/3.5-5.6", true}}));
  EXPECT_EQ(exif(fileOf(save("95")), "LensModel"), "EF-S18-55mm f/3.5-5.6");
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
  state.cropRotateView = std::make_shared<StoredCrop>();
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
