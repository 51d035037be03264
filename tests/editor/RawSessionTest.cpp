// The RAW decision and the decoder set-up over a real photo library.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/PresetManager.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/RawSession.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/photos/Importer.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

namespace fs = std::filesystem;
using namespace orvane;

namespace {

// Writes a small picture of one flat, opaque colour and returns the path it was given, so that the
// call can stand directly inside an import list. Its 64 x 48 size also tells it apart from the
// developed RAW photo.
fs::path writeJpeg(const fs::path& file) {
  img::Bitmap b = img::Bitmap::make(64, 48, img::PixelFormat::RGBA8);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = 180, p[1] = 120, p[2] = 60, p[3] = 255;
    }
  img::writeImage(b, file, img::WriteFormat::JPEG, img::Properties::object());
  return file;
}

// dir comes first because the library is opened inside it, and it is removed only after the
// library member is gone. Opening can fail, so each test asserts library before importOne
// dereferences it.
struct RawSessionTest : testing::Test {
  testing_support::TempDir dir;
  std::shared_ptr<photos::Library> library = photos::Library::open(dir / "library");
  PipelineStateManager state;

  // Takes all the files of a single photo. Exactly one entry may count as imported, even for a RAW
  // and JPEG pair, so the first asset is the only one. The check is an EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value.
  photos::Asset importOne(const std::vector<fs::path>& files) {
    const auto report = photos::importFiles(*library, files);
    EXPECT_EQ(report.count(photos::ImportEntry::Status::Imported), 1u);
    return *library->fetchAssets().begin();
  }
};

TEST_F(RawSessionTest, AJpegIsNotRawAndHasNoRawDataToDecode) {
  ASSERT_TRUE(library);
  const photos::Asset asset = importOne({writeJpeg(dir / "photo.jpg")});
  EXPECT_FALSE(IsRawMode(*library, asset, state));
  EXPECT_TRUE(state.dataUtiFromAssets.empty());

  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, false, false);
  PresetManager presets;
  std::string error;
  // The development is tried although IsRawMode said no: it must refuse by itself, give a reason,
  // and leave neither a filter nor a picture in the state.
  EXPECT_FALSE(PrepareRawImage(*library, asset, state, *tools, presets, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(state.rawFilter);
  EXPECT_TRUE(state.unprocessedImageLarge.empty());
}

// The Canon RAW file of the fetched test media with a JPEG twin: the JPEG is the
// original, the RAW a resource; the session is RAW and develops the RAW, not the JPEG.
TEST_F(RawSessionTest, ARawTwinMakesARawSessionThatDevelopsTheRaw) {
  const auto raw = testing_support::testMedia("IMG_5952.CR2");
  if (!raw) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  ASSERT_TRUE(library);
  fs::copy_file(*raw, dir / "IMG_5952.CR2");
  const photos::Asset asset = importOne({dir / "IMG_5952.CR2", writeJpeg(dir / "IMG_5952.JPG")});

  ::setenv("ORVANE_SYSTEM_VERSION", "9.3", 1);
  // The variable lowers the reported system version for this one call and is unset right after, or
  // the positive check below would fail too.
  EXPECT_FALSE(IsRawMode(*library, asset, state)) << "below 10.0 nothing is RAW";
  ::unsetenv("ORVANE_SYSTEM_VERSION");
  EXPECT_FALSE(IsRawMode(*library, asset, state, true)) << "a hand-off whose asset was not found";
  // The refused calls come first, so the identifier checked next and used by the later development
  // comes from this accepted call.
  ASSERT_TRUE(IsRawMode(*library, asset, state));
  EXPECT_EQ(state.dataUtiFromAssets, "com.canon.cr2-raw-image");

  // The RAW decision has already been checked by now; only the development below needs the
  // generated films.
  if (bundleImageNamed("lookup.png").empty()) GTEST_SKIP() << "no generated films in this build";
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, true, false);
  PresetManager presets(true);
  state.applySetupDefaults("Dust&Scratches_1_2.png");
  state.makeContext(true);
  std::string error;
  ASSERT_TRUE(PrepareRawImage(*library, asset, state, *tools, presets, &error)) << error;
  // The JPEG twin is 64 x 48, so this size can only come from the RAW file.
  EXPECT_EQ(state.unprocessedImageLarge.width(), 3504) << "the camera's default crop";
  EXPECT_EQ(state.unprocessedImageLarge.height(), 2336);
  EXPECT_GT(state.originalTemperature, 2500);
  EXPECT_LT(state.originalTemperature, 10000);
  const QELTool* warmth = toolNamed(&*tools, "PRE-WARMTH");
  EXPECT_EQ(warmth->rawDefaultValue, state.originalTemperature);
  EXPECT_EQ(warmth->rawCurrentValue, state.originalTemperature);
  EXPECT_EQ(presets.preWarmthRawDefault, state.originalTemperature);
  EXPECT_EQ(presets.preTintRawDefault, state.originalTint);
  EXPECT_EQ(state.feedbackMode, 0) << "the type identifier was known";
}

// The lens corrections are the user's setting: the editor develops with them unless the
// setting says NO.
TEST_F(RawSessionTest, TheLensCorrectionSettingReachesTheDevelopment) {
  const auto raw = testing_support::testMedia("IMG_5952.CR2");
  if (!raw) GTEST_SKIP() << testing_support::missingTestMedia("IMG_5952.CR2");
  ASSERT_TRUE(library);
  fs::copy_file(*raw, dir / "IMG_5952.CR2");
  const photos::Asset asset = importOne({dir / "IMG_5952.CR2"});
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, true, false);
  // A store in the temporary directory starts without a saved setting and keeps the test away from
  // the real preferences.
  prefs::PreferencesStore store((dir / "prefs.json").string());
  state.makeContext(true);
  // The order matters: the first pass runs with nothing saved and proves that corrections are on
  // by default. The second saves false, which stays in the store, so the passes cannot be swapped.
  for (const bool corrected : {true, false}) {
    if (!corrected) UserDefaultsManager::SaveRawLensCorrections(false, store);
    PresetManager presets(true);
    std::string error;
    ASSERT_TRUE(PrepareRawImage(*library, asset, state, *tools, presets, &error, store)) << error;
    // The cast gives null for any other kind of filter, and the assertion below then stops the
    // test before the camera data is read.
    const auto* decoder = dynamic_cast<const raw::RawDecoderFilter*>(state.rawFilter.get());
    ASSERT_TRUE(decoder);
    // An empty lens model means that no correction was applied, so the model must be filled in the
    // first pass and empty in the second.
    EXPECT_EQ(decoder->camera().correctedLens.model.empty(), !corrected) << decoder->camera().correctedLens.model;
  }
}

}  // namespace
