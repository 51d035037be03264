/*
 * Checks the shipped catalogue documents and the code that loads and searches them. The first
 * tests read the real resources and hold their values to rules the rest of the program relies on,
 * such as neutral defaults and slider ranges. The loading tests write small or damaged documents
 * into a temporary bundle and compare the returned `DocumentLoad` with what is left in the
 * caller's optional. The lookup tests run on in-memory fixtures, including null containers,
 * because a failed load leaves callers without one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/CatalogDocuments.h"
#include "catalog/CatalogLookups.h"
#include "catalog/EditDocument.h"
#include "tests/catalog/CatalogFixtures.h"
#include "tests/support/TempDir.h"

using namespace orvane;
using catalog_fixtures::sampleFilms;
using catalog_fixtures::shippedBundle;
using testing_support::TempDir;
using testing_support::writeText;

namespace {

// The bounds may come in either order, so a slider that runs downwards passes too: for v = 0.5, a
// = 1, b = 0 the test becomes 0 <= 0.5 <= 1. Both ends count as inside.
bool between(float v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// The position of a filter value on a slider, as a fraction of the slider from its left end.
float sliderFraction(float v, float min, float max) { return (v - min) / (max - min); }

}  // namespace

TEST(ShippedCatalogues, EveryDocumentLoads) {
  std::optional<QELToolContainer> tools, videoTools;
  std::optional<QELFilmCategoryContainer> films;
  std::optional<QELExportOptionContainer> exportOptions;
  std::optional<WhatsNewContainer> whatsNew;
  EXPECT_EQ(deserialiseTools(tools, false, true, shippedBundle()), DocumentLoad::Replaced);
  EXPECT_EQ(deserialiseTools(videoTools, true, true, shippedBundle()), DocumentLoad::Replaced);
  EXPECT_EQ(deserialiseExportOptions(exportOptions, shippedBundle()), DocumentLoad::Replaced);
  EXPECT_EQ(HelperManager::DeserialiseWhatsNew(whatsNew, shippedBundle()), DocumentLoad::Replaced);
  // A container without features yields no number, which `value_or(0)` turns into 0 and so into a
  // failure here.
  EXPECT_GE(newestFeatureNumber(&*whatsNew).value_or(0), 1);
  const auto edits = shippedEdits(shippedBundle());
  // These are assertions that stop the test, since the line after them indexes into both lists.
  ASSERT_TRUE(edits);
  ASSERT_FALSE(edits->qelEditCategories.empty());
  ASSERT_FALSE(edits->qelEditCategories[0].qelEdits.empty());
  // Code that handles edits expects the new-edit entry at index 0, ahead of the user's own edits.
  EXPECT_TRUE(edits->qelEditCategories[0].qelEdits[0].isPlusButton);

  std::vector<std::string> options;
  // Names are collected in document order, so the comparison fails on a moved entry as well as on
  // a renamed one. The line break inside "UPDATE\nORIGINAL" is part of the name.
  for (const auto& o : exportOptions->qelExportCategories.at(0).qelExportOptions) options.push_back(o.optionName);
  EXPECT_EQ(options,
            (std::vector<std::string>{"OPTIONS", "NEW", "UPDATE\nORIGINAL", "INSTAGRAM", "FACEBOOK", "X", "SHARE"}));
}

TEST(ShippedCatalogues, EveryToolHasItsNeutralValueAsDefaultInsideItsRange) {
  struct Neutral {
    const char* tool;
    float value;
  };
  // The neutral value of each filter input the chain drives.
  const Neutral neutrals[] = {
      {"BRIGHTNESS", 0}, {"CONTRAST", 1},   {"SATURATION", 1},   {"PRE-WARMTH", 6500},  {"PRE-TINT", 0}, {"SHADOWS", 0},
      {"HIGHLIGHTS", 1}, {"STRENGTH", 100}, {"GRAIN", 0},        {"FADE", 0},           {"CLARITY", 0},  {"SHARPEN", 0},
      {"VIGNETTE", 0},   {"DUST", 0},       {"VINTAGE LENS", 0}, {"POST-WARMTH", 6500}, {"POST-TINT", 0}};
  // The photo and the video catalogue are separate documents, and both must satisfy the same
  // table.
  for (bool video : {false, true}) {
    std::optional<QELToolContainer> tools;
    ASSERT_EQ(deserialiseTools(tools, video, true, shippedBundle()), DocumentLoad::Replaced);
    for (const Neutral& n : neutrals) {
      const QELTool* t = toolNamed(&*tools, n.tool);
      ASSERT_TRUE(t) << n.tool;
      // Compared exactly, without a tolerance: a default that is off by a rounding step would no
      // longer equal the neutral value.
      EXPECT_EQ(t->defaultValue, n.value) << n.tool;
      // A freshly loaded tool must start at its default in both the ordinary and the RAW fields.
      EXPECT_EQ(t->currentValue, t->defaultValue) << n.tool;
      EXPECT_EQ(t->rawCurrentValue, t->rawDefaultValue) << n.tool;
      // Tools with `dualRange` set are exempt from the range checks here and from the slider
      // comparison below.
      EXPECT_TRUE(t->dualRange || between(t->defaultValue, t->minValue, t->maxValue)) << n.tool;
      EXPECT_TRUE(t->dualRange || between(t->rawDefaultValue, t->rawMinValue, t->rawMaxValue)) << n.tool;
      // The neutral sits at the same place on the slider in both modes, so converting a
      // look between the modes keeps a neutral tool neutral; on a centred slider that
      // place is the middle.
      if (t->dualRange || std::string(n.tool) == "PRE-WARMTH") continue;  // RAW warmth: the photo's own
      // For example, a slider from 0.8 to 1.2 with default 1 gives (1 - 0.8) / (1.2 - 0.8) = 0.5.
      // The RAW slider may use quite different numbers, but its default must give the same
      // fraction.
      const float place = sliderFraction(t->defaultValue, t->minValue, t->maxValue);
      EXPECT_NEAR(sliderFraction(t->rawDefaultValue, t->rawMinValue, t->rawMaxValue), place, 1e-6) << n.tool;
      // A scale that starts below zero marks a centred slider, whose neutral has to lie halfway.
      if (t->minScaleValue < 0) {
        EXPECT_NEAR(place, 0.5f, 1e-6) << n.tool;
      }
      // The second slider's values are checked only where the tool uses it; elsewhere those fields
      // carry no requirement in this test.
      if (t->useSecondSlider) {
        EXPECT_TRUE(between(t->defaultValue2, t->minValue2, t->maxValue2)) << n.tool;
      }
    }
    // Ordinary contrast must stay inside the range that identifies presets of ordinary units.
    const QELTool* contrast = toolNamed(&*tools, "CONTRAST");
    // The upper limit lies 0.00005 above 1.2, so a maximum written as 1.2 passes whatever its
    // float rounding. Widening the contrast slider past these limits would make ordinary presets
    // ambiguous.
    EXPECT_GE(contrast->minValue, 0.8f);
    EXPECT_LE(contrast->maxValue, 1.20005f);
  }
}

// The two failures differ on purpose: a missing document leaves the caller's container untouched,
// while one that is present but unreadable clears it. The containers therefore start out filled
// where that difference is being tested.
TEST(CatalogLoading, MissingKeepsThePreviousContainerAndMalformedLeavesNone) {
  TempDir dir;
  const foundation::Bundle bundle(dir.path());
  std::optional<QELToolContainer> tools = catalog_fixtures::shippedTools();
  EXPECT_EQ(deserialiseTools(tools, false, true, bundle), DocumentLoad::Missing);
  EXPECT_TRUE(tools);

  // This is valid JSON, but the tool record lacks all its keys except the name, and one incomplete
  // record is enough to reject the document.
  writeText(dir / "Tools.txt", "{\"qelTools\": [ {\"toolName\": \"GRAIN\"} ]}");
  EXPECT_EQ(deserialiseTools(tools, false, true, bundle), DocumentLoad::Rejected);
  EXPECT_FALSE(tools);
  // After a rejected load callers pass a null container, and the lookup must answer "not found"
  // instead of dereferencing it.
  EXPECT_EQ(toolNamed(tools ? &*tools : nullptr, "GRAIN"), nullptr);

  std::optional<QELFilmCategoryContainer> films = sampleFilms();
  writeText(dir / "FreeLookups.txt", "not json");
  EXPECT_EQ(deserialiseFilmContainer(films, bundle), DocumentLoad::Rejected);
  // "pan-400.png" is in category 3 of the sample films, so -1 shows that the earlier container is
  // really gone.
  EXPECT_EQ(filmCategoryOfLookupName(films ? &*films : nullptr, "pan-400.png"), -1);

  std::optional<WhatsNewContainer> whatsNew;
  EXPECT_EQ(HelperManager::DeserialiseWhatsNew(whatsNew, bundle), DocumentLoad::Missing);
  EXPECT_FALSE(whatsNew);
}

TEST(CatalogLoading, DateStampFollowsTheSettingWhateverTheDocumentSays) {
  TempDir dir;
  QELToolContainer document = catalog_fixtures::shippedTools();
  // The stored values cover off, on and a value between them, so neither copying the document's
  // value nor rounding it could pass for both settings.
  for (float documentValue : {0.0f, 1.0f, 0.5f}) {
    QELTool* stamp = toolNamed(&document, "DATE STAMP");
    stamp->currentValue = stamp->rawCurrentValue = documentValue;
    // The file name has to match the video flag passed to `deserialiseTools` below; with `false`
    // the loader reads Tools.txt, as the test above shows.
    writeText(dir / "VideoTools.txt", json::encode(document));
    for (bool on : {true, false}) {
      std::optional<QELToolContainer> tools;
      ASSERT_EQ(deserialiseTools(tools, true, on, foundation::Bundle(dir.path())), DocumentLoad::Replaced);
      const QELTool* loaded = toolNamed(&*tools, "DATE STAMP");
      EXPECT_EQ(loaded->currentValue, on ? 1.0f : 0.0f);
      EXPECT_EQ(loaded->rawCurrentValue, on ? 1.0f : 0.0f);
    }
  }
}

TEST(CatalogLoading, ReloadingDiscardsTheValuesOfThePreviousSession) {
  std::optional<QELToolContainer> tools;
  deserialiseTools(tools, false, false, shippedBundle());
  // Changes one ordinary value, one second-slider value and one RAW value, so that a reload which
  // reset only some of these fields would be caught.
  toolNamed(&*tools, "GRAIN")->currentValue = 0.8f;
  toolNamed(&*tools, "GRAIN")->currentValue2 = 1.4f;
  toolNamed(&*tools, "CONTRAST")->rawCurrentValue = 40;
  deserialiseTools(tools, false, false, shippedBundle());
  EXPECT_EQ(toolNamed(&*tools, "GRAIN")->currentValue, toolNamed(&*tools, "GRAIN")->defaultValue);
  EXPECT_EQ(toolNamed(&*tools, "GRAIN")->currentValue2, toolNamed(&*tools, "GRAIN")->defaultValue2);
  EXPECT_EQ(toolNamed(&*tools, "CONTRAST")->rawCurrentValue, toolNamed(&*tools, "CONTRAST")->rawDefaultValue);
}

TEST(CatalogLookups, FilmsToolsAndFeatures) {
  const QELFilmCategoryContainer films = sampleFilms();
  // The image appears under "Gold 200" in category 0 and again under "Gold 200 BW" in category 3,
  // hence 3.
  EXPECT_EQ(filmCategoryOfLookupName(&films, "kodak-gold.png"), 3);  // the last match decides
  EXPECT_EQ(findFilmByLookupName(&films, "kodak-gold.png")->film->lookupId, "gold-bw");
  EXPECT_EQ(filmCategoryOfLookupName(&films, "pan-400.png"), 3);
  EXPECT_EQ(filmCategoryOfLookupName(&films, "lookup.png"), -1);  // even though an entry names it
  EXPECT_EQ(filmCategoryOfLookupName(&films, "None"), -1);
  EXPECT_EQ(filmCategoryOfLookupName(&films, "unknown.png"), -1);
  EXPECT_EQ(filmCategoryOfLookupName(nullptr, "pan-400.png"), -1);

  // A copy of the "None" entry, the first film of the first pack. Its image name is changed to
  // prove that `filmChoice` goes by the entry's no-film flag and not by the name.
  QELFilm none = films.qelFilmCategories[0].qelFilmPacks[0].qelFilms[0];
  none.lookupImageName = "some-other.png";  // the no-film entry applies the identity whatever it names
  EXPECT_EQ(filmChoice(none).lookupName, "lookup.png");
  EXPECT_EQ(filmChoice(none).displayName, "None");
  EXPECT_EQ(filmChoice(films.qelFilmCategories[1].qelFilmPacks[0].qelFilms[0]).displayName, "Pan 400");

  // The strip keeps the order of the pack: none, gold, plain. Index 1 is therefore the gold film.
  const auto strip = filmsOfCategory(&films, 0);
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_EQ(strip[1]->lookupId, "gold");

  QELToolContainer tools = catalog_fixtures::shippedTools();
  // The same label finds the BRIGHTNESS record with the last argument true and nothing with it
  // false, so callers must pass the mode they are displaying.
  EXPECT_EQ(toolShownAs(&tools, "EXPOSURE", true)->toolName, "BRIGHTNESS");
  EXPECT_EQ(toolShownAs(&tools, "EXPOSURE", false), nullptr);
  EXPECT_EQ(toolNamed(&tools, "NOT A TOOL"), nullptr);

  // The largest number sits in the middle, so taking the first or the last entry would give 4 or 2
  // instead of 9.
  const WhatsNewContainer features{{{4, "a"}, {9, "b"}, {2, "c"}}};
  EXPECT_EQ(newestFeatureNumber(&features), 9);
  EXPECT_EQ(newestFeatureNumber(nullptr), std::nullopt);
}
