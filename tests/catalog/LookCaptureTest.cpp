/*
 * Checks both directions between an editing session and a stored look: ConstructLook gathers tool
 * values, film and dust texture into a QELPreset, and RestorePreset writes a preset back into the
 * tools and tells a LookTarget what to refresh. The restore tests pass a recording target; most
 * compare its whole call list, so a missing, extra or reordered call fails. The raw argument
 * selects which of a tool's two value fields is read or written. Both functions work on a tool
 * container passed by pointer, so each test loads its own.
 */
#include <gtest/gtest.h>

#include "catalog/CatalogLookups.h"
#include "catalog/LookCapture.h"
#include "catalog/PresetManager.h"
#include "tests/catalog/CatalogFixtures.h"

using namespace orvane;

namespace {

// Records what applying a look asked of the editor.
class RecordingTarget : public LookTarget {
 public:
  // The starting name matters: the dust cases that expect no change compare against exactly this
  // texture.
  std::string dustTexture = "dust-01.png";
  std::vector<std::string> calls;

  std::string currentDustTextureName() const override { return dustTexture; }
  // Updates the name as well as logging, so a test can check the resulting texture apart from the
  // calls that led to it.
  void setDustTextureName(const std::string& name) override {
    dustTexture = name;
    calls.push_back("setDust:" + name);
  }
  // A fixed name stands for the free choice of a texture, so a test can tell it from the current
  // and the stored one.
  void chooseNewDustTexture() override {
    dustTexture = "dust-random.png";
    calls.push_back("newDust");
  }
  void dustTextureChanged() override { calls.push_back("dustChanged"); }
  // The flag goes into the text, so an announced and a silent removal of the film count as
  // different calls.
  void selectNoFilm(bool show) override { calls.push_back(std::string("noFilm:") + (show ? "shown" : "quiet")); }
  // The last argument is not recorded, so no test here notices what RestorePreset passes for it.
  void selectFilm(const QELFilm& film, std::int32_t category, bool) override {
    calls.push_back("film:" + film.lookupId + "@" + std::to_string(category));
  }
  void rerender() override { calls.push_back("rerender"); }
  void refreshToolStrip() override { calls.push_back("strip"); }
};

// The lookup file and display name that together count as no film; any test that wants a neutral
// look must pass this pair.
const CurrentFilm kNoFilm{"lookup.png", "None"};

}  // namespace

TEST(ConstructLook, NeutralToolsAndNoFilmGiveALookWithoutNonDefaultValues) {
  QELToolContainer tools = catalog_fixtures::shippedTools();  // loaded with the date stamp on
  // Guards the premise of the test: the stamp must be on for the flag check below to mean
  // anything.
  ASSERT_EQ(toolNamed(&tools, "DATE STAMP")->currentValue, 1.0f);
  for (bool raw : {false, true}) {
    const QELPreset look = ConstructLook(&tools, raw, kNoFilm, "dust-04.png");
    EXPECT_FALSE(PresetContainsNonDefaultValues(look)) << raw;
    // Despite its name the field carries the tool's own value: the stamp is on, so 1 is stored.
    // RestorePreset writes the same number back without inverting it.
    EXPECT_EQ(look.isTimeStampDisabled, 1.0f);
    EXPECT_EQ(look.isRawPresetNew, raw ? "1" : "0");
    EXPECT_EQ(look.processVersion, "2");
    EXPECT_EQ(look.uuid.size(), 36u);
    EXPECT_EQ(look.dustTextureName, "dust-04.png");
    // The stamp being on does not mark the look as changed, although the stored value is 1.
    EXPECT_FALSE(look.isDateStampNonDefault);
  }
  // The tools are still neutral here, so the film alone makes the look count as changed.
  QELPreset withFilm = ConstructLook(&tools, false, {"kodak-gold.png", "Gold 200"}, "dust-04.png");
  EXPECT_TRUE(PresetContainsNonDefaultValues(withFilm));
  EXPECT_EQ(withFilm.lookupDisplayName, "Gold 200");
  // Identical input still gets a new uuid on each call, so looks cannot be compared by it.
  EXPECT_NE(withFilm.uuid, ConstructLook(&tools, false, kNoFilm, "").uuid);
}

TEST(ConstructLook, ReadsTheValuesOfTheSessionsMode) {
  QELToolContainer tools = catalog_fixtures::shippedTools();
  QELTool* grain = toolNamed(&tools, "GRAIN");
  grain->currentValue2 = 0.6f;  // only the size moved
  QELTool* sharpen = toolNamed(&tools, "SHARPEN");
  sharpen->useLeftRange = true;  // the side alone is not a change
  // The two modes get different brightness values, so reading the wrong field would show up as 0.1
  // in place of 1.5 or the reverse.
  toolNamed(&tools, "BRIGHTNESS")->rawCurrentValue = 1.5f;
  toolNamed(&tools, "BRIGHTNESS")->currentValue = 0.1f;

  const QELPreset ordinary = ConstructLook(&tools, false, kNoFilm, "");
  EXPECT_TRUE(ordinary.isGrainNonDefault);
  EXPECT_EQ(ordinary.grainV2, 0.6f);
  EXPECT_FALSE(ordinary.isSharpenNonDefault);
  EXPECT_FALSE(ordinary.sharpenUseLeftRange);
  EXPECT_EQ(ordinary.brightness, 0.1f);

  // Once the amount moves, the side that was dropped above is stored with it.
  sharpen->currentValue = 3;
  const QELPreset softened = ConstructLook(&tools, false, kNoFilm, "");
  EXPECT_TRUE(softened.isSharpenNonDefault);
  EXPECT_TRUE(softened.sharpenUseLeftRange);

  const QELPreset raw = ConstructLook(&tools, true, kNoFilm, "");
  EXPECT_EQ(raw.brightness, 1.5f);
  EXPECT_TRUE(raw.isBrightnessNonDefault);

  // Without tools the numeric fields stay at zero, even contrast, whose ordinary neutral is 1.
  const QELPreset empty = ConstructLook(nullptr, false, kNoFilm, "dust-02.png");
  EXPECT_FALSE(empty.dustTextureName);  // no DUST tool, no texture name
  EXPECT_EQ(empty.contrast, 0.0f);
}

TEST(RestorePreset, WithoutDefaultsOnlyFlaggedToolsChangeButDustAndDateStampAlways) {
  QELToolContainer tools = catalog_fixtures::shippedTools();
  QELPreset look = makeEmptyPreset(false);
  look.contrast = 1.15f;
  look.isContrastNonDefault = true;
  look.saturation = 0.2f;  // flag clear: must not be applied
  look.grainV1 = 0.9f;     // flag clear
  look.dust = 0.0f;        // flag clear, but always written
  look.isTimeStampDisabled = 0.0f;
  // Moved away from zero first, so that the write of 0 from the look is visible.
  toolNamed(&tools, "DUST")->currentValue = 0.5f;

  RecordingTarget target;
  const auto films = catalog_fixtures::sampleFilms();
  RestorePreset(look, {}, &tools, false, &films, target);
  EXPECT_EQ(toolNamed(&tools, "CONTRAST")->currentValue, 1.15f);
  EXPECT_EQ(toolNamed(&tools, "SATURATION")->currentValue, 1.0f);
  EXPECT_EQ(toolNamed(&tools, "GRAIN")->currentValue, 0.0f);
  EXPECT_EQ(toolNamed(&tools, "DUST")->currentValue, 0.0f);
  EXPECT_EQ(toolNamed(&tools, "DATE STAMP")->currentValue, 0.0f);
  // The session is an ordinary one, yet the stamp's RAW value is expected to match too; it does
  // not depend on the mode.
  EXPECT_EQ(toolNamed(&tools, "DATE STAMP")->rawCurrentValue, 0.0f);
  // With the dust flag clear no dust call appears, and the tool strip is refreshed last, after the
  // film.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"noFilm:quiet", "strip"}));

  RestoreOptions all;
  // With this option the flags no longer filter, so the saturation of 0.2 and grain of 0.9 skipped
  // above are now written.
  all.includeDefaults = true;
  RestorePreset(look, all, &tools, false, &films, target);
  EXPECT_EQ(toolNamed(&tools, "SATURATION")->currentValue, 0.2f);
  EXPECT_EQ(toolNamed(&tools, "GRAIN")->currentValue, 0.9f);
}

TEST(RestorePreset, RawSessionsWriteTheRawValues) {
  QELToolContainer tools = catalog_fixtures::shippedTools();
  QELPreset look = makeEmptyPreset(true);
  look.brightness = 1.25f;
  look.isBrightnessNonDefault = true;
  look.sharpen = 2;
  look.isSharpenNonDefault = true;
  look.sharpenUseLeftRange = true;
  RecordingTarget target;
  RestorePreset(look, {}, &tools, true, nullptr, target);
  EXPECT_EQ(toolNamed(&tools, "BRIGHTNESS")->rawCurrentValue, 1.25f);
  // The ordinary value must stay put, otherwise a RAW restore would also shift the look in
  // ordinary mode.
  EXPECT_EQ(toolNamed(&tools, "BRIGHTNESS")->currentValue, 0.0f);
  EXPECT_EQ(toolNamed(&tools, "SHARPEN")->rawCurrentValue, 2.0f);
  EXPECT_TRUE(toolNamed(&tools, "SHARPEN")->useLeftRange);
}

TEST(RestorePreset, DustTextureRules) {
  struct Case {
    const char* what;
    bool dustFlag;
    // No value means the look never stored a texture name, which leads to a different rule than a
    // stored name that equals the current one.
    std::optional<std::string> storedTexture;
    bool onPhotoLoad, newTexture;
    std::vector<std::string> calls;
    const char* textureAfter;
  };
  // The flag gates everything about the texture. Past it, a photo load or an explicit request
  // picks a new texture and ignores the stored name; otherwise a stored name is taken if it
  // differs from the current one.
  const Case cases[] = {
      {"flag clear: texture untouched", false, "dust-09.png", false, false, {}, "dust-01.png"},
      {"stored texture differs: taken",
       true,
       "dust-09.png",
       false,
       false,
       {"setDust:dust-09.png", "dustChanged"},
       "dust-09.png"},
      {"stored texture equal: nothing to tell", true, "dust-01.png", false, false, {}, "dust-01.png"},
      {"restored on photo load: a fresh one",
       true,
       "dust-09.png",
       true,
       false,
       {"newDust", "dustChanged"},
       "dust-random.png"},
      {"asked for a new texture", true, "dust-09.png", false, true, {"newDust", "dustChanged"}, "dust-random.png"},
      {"no stored name: current kept", true, std::nullopt, false, false, {}, "dust-01.png"},
  };
  for (const Case& c : cases) {
    QELToolContainer tools = catalog_fixtures::shippedTools();
    QELPreset look = makeEmptyPreset(false);
    look.dust = 0.6f;
    look.isDustNonDefault = c.dustFlag;
    look.dustTextureName = c.storedTexture;
    RecordingTarget target;
    RestoreOptions options;
    options.isRestoredOnPhotoLoad = c.onPhotoLoad;
    options.getNewDustTexture = c.newTexture;
    RestorePreset(look, options, &tools, false, nullptr, target);
    std::vector<std::string> expected = c.calls;
    // Dust calls come before the film and strip calls, which follow in each case because the look
    // has no film.
    expected.push_back("noFilm:quiet");
    expected.push_back("strip");
    EXPECT_EQ(target.calls, expected) << c.what;
    EXPECT_EQ(target.dustTexture, c.textureAfter) << c.what;
    // The amount is written even in the case whose flag is clear; the flag only holds back the
    // texture.
    EXPECT_EQ(toolNamed(&tools, "DUST")->currentValue, 0.6f) << c.what;
  }
}

TEST(RestorePreset, FilmIsFoundByItsLookupNameElseKept) {
  const auto films = catalog_fixtures::sampleFilms();
  struct Case {
    const char* lookup;
    const char* call;
  };
  // A film that is no longer in the catalogue leads to a rerender with the current film kept, not
  // to its removal. The number after the @ is the category handed to selectFilm.
  const Case cases[] = {{"kodak-gold.png", "film:gold-bw@3"},  // the last match in catalogue order
                        {"pan-400.png", "film:pan@3"},
                        {"retired-film.png", "rerender"},
                        {"lookup.png", "noFilm:shown"}};
  for (const Case& c : cases) {
    QELPreset look = makeEmptyPreset(false);
    look.lookupName = c.lookup;
    RecordingTarget target;
    RestoreOptions options;
    options.showFilterName = true;
    // Null tools are accepted: there are no values to write, but the film is still chosen and the
    // strip refreshed.
    RestorePreset(look, options, nullptr, false, &films, target);
    EXPECT_EQ(target.calls, (std::vector<std::string>{c.call, "strip"})) << c.lookup;
  }
}
