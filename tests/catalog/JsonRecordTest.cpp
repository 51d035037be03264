/*
 * Pins down how catalogue and preset records are turned into JSON and back. Decoding is strict
 * about what a record needs, and one bad field at any depth rejects the whole document, yet it
 * tolerates unknown keys. Most cases start from a valid record, change a single thing in its JSON
 * and decode the result, so a failure points at that change. The writing tests fix the set of keys
 * and the number format, on which stored and synced texts depend.
 */
#include <gtest/gtest.h>

#include <functional>

#include "catalog/JsonRecord.h"
#include "catalog/QELEdit.h"
#include "catalog/QELEditSyncUnit.h"
#include "catalog/QELFilm.h"
#include "catalog/QELTool.h"
#include "platform/foundation/DurableFile.h"
#include "tests/catalog/CatalogFixtures.h"

using namespace orvane;
using Json = nlohmann::json;

namespace {

Json toolJson() { return orvane::json::toJson(catalog_fixtures::makeTool("GRAIN", 0, 1, 0, 0, 1, 0)); }

Json filmDocJson() { return orvane::json::toJson(catalog_fixtures::sampleFilms()); }

}  // namespace

TEST(JsonRecord, ToolDocumentsWithAnyFaultAreRejectedWhole) {
  struct Case {
    const char* what;
    // Changes a valid tool's JSON in place to introduce exactly one fault.
    std::function<void(Json&)> damage;
  };
  const Case cases[] = {
      {"second-slider key missing while useSecondSlider is false", [](Json& t) { t.erase("range2"); }},
      {"text for a float", [](Json& t) { t["minValue"] = "0"; }},
      {"fraction for an integer", [](Json& t) { t["range"] = 200.5; }},
      {"integer out of 32-bit range", [](Json& t) { t["range"] = 4294967296LL; }},
      {"number for a boolean", [](Json& t) { t["dualRange"] = 1; }},
      {"boolean for a float", [](Json& t) { t["maxValue"] = true; }},
      {"null for a required text", [](Json& t) { t["toolName"] = nullptr; }},
      {"object for a text", [](Json& t) { t["labelText"] = Json::object(); }},
  };
  for (const Case& c : cases) {
    Json tool = toolJson();
    // Guards the first case: the missing `range2` is only telling while the tool does not use its
    // second slider.
    ASSERT_FALSE(tool["useSecondSlider"].get<bool>());
    c.damage(tool);
    // The damaged tool comes after an intact one, so a decoder that merely skipped bad records
    // would still return a container and fail the test.
    Json document = {{"qelTools", Json::array({toolJson(), tool})}};
    std::string error;
    EXPECT_FALSE(orvane::json::decode<QELToolContainer>(document.dump(), &error)) << c.what;
    // A rejection must also leave a message for the caller who asked for one.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(JsonRecord, DeepFaultsAndBrokenTextRejectTheFilmDocument) {
  Json missingDeep = filmDocJson();
  // The key is removed four levels down, from the last film of the last pack.
  missingDeep["qelFilmCategories"][1]["qelFilmPacks"][0]["qelFilms"][1].erase("isFirstInPack");
  Json wrongArray = filmDocJson();
  wrongArray["qelFilmCategories"][0]["qelFilmPacks"] = Json::object();
  // Beyond the two damaged documents, these are empty text, cut-off and misplaced brackets, an
  // array where an object is needed, and a byte that is not valid UTF-8.
  const std::string texts[] = {missingDeep.dump(),
                               wrongArray.dump(),
                               "",
                               "{",
                               "{\"qelFilmCategories\": [}",
                               "[]",
                               "{\"qelFilmCategories\": [\"\xff\"]}"};
  for (const std::string& text : texts)
    EXPECT_FALSE(orvane::json::decode<QELFilmCategoryContainer>(text)) << text.substr(0, 80);
  // The undamaged document must decode, otherwise the rejections above would prove nothing.
  EXPECT_TRUE(orvane::json::decode<QELFilmCategoryContainer>(filmDocJson().dump()));
}

TEST(JsonRecord, UnknownKeysAreIgnoredAtEveryDepthAndWholeNumbersAccepted) {
  Json document = filmDocJson();
  document["generator"] = "filmgen 1.0";
  document["qelFilmCategories"][0]["colour"] = "red";
  document["qelFilmCategories"][0]["qelFilmPacks"][0]["qelFilms"][0]["iso"] = 200;
  document["qelFilmCategories"][1]["filterCategory"] = 3.0;  // no fraction, so an integer
  const auto films = orvane::json::decode<QELFilmCategoryContainer>(document.dump());
  ASSERT_TRUE(films);
  EXPECT_EQ(films->qelFilmCategories[1].filterCategory, 3);
  EXPECT_EQ(films->qelFilmCategories[0].qelFilmPacks[0].qelFilms[1].lookupImageName, "kodak-gold.png");
}

TEST(JsonRecord, WrittenRecordsCarryEveryFieldAndOmitAbsentOptionalTexts) {
  QELEditSyncUnit unit;
  unit.editAction = kEditDeleted;
  unit.changeEpochDate = 1765000000;
  const Json written = orvane::json::toJson(unit);
  EXPECT_FALSE(written.contains("appleId"));
  // Absent optional texts are left out altogether and not written as null, while the four other
  // fields appear even when never set.
  EXPECT_EQ(written.size(), 4u);

  QELPreset preset;
  preset.highlights = 0.7f;
  preset.uuid = "UUID";
  const Json presetJson = orvane::json::toJson(preset);
  EXPECT_EQ(presetJson.size(), 41u);                  // 44 fields less the three optional texts without a value
  // Widening 0.7f to double and printing that would give 0.699999988079071, so the float has to be
  // written by its own shortest form.
  EXPECT_EQ(presetJson["highlights"].dump(), "0.7");  // shortest form of the float
  preset.dustTextureName = "dust-07.png";
  preset.isRawPresetNew = "0";
  preset.processVersion = "2";
  // With the three optional texts filled in, 41 + 3 = 44 keys are written.
  EXPECT_EQ(orvane::json::toJson(preset).size(), 44u);
}

TEST(JsonRecord, PresetsRoundTripExactlyAndCopiesShareNothing) {
  QELEdit edit;
  edit.editName = "Golden hour";
  edit.uuid = "2C9B4E1A-0000-4000-8000-000000000001";
  edit.editVersion = "2";
  edit.editOrder = 7;
  // Needs eight significant digits, so an encoder that kept only six or seven would lose the
  // value.
  edit.qelPreset.contrast = 1.0123457f;
  edit.qelPreset.prewarmth = 7211.5f;
  edit.qelPreset.dust = -0.3f;
  edit.qelPreset.isDustNonDefault = true;
  edit.qelPreset.dustTextureName = "dust-11.png";
  edit.qelPreset.lookupName = "kodak-gold.png";
  const auto back = orvane::json::decode<QELEdit>(orvane::json::encode(edit));
  ASSERT_TRUE(back);
  // Comparing the encoded texts covers the written fields without listing them one by one.
  EXPECT_EQ(orvane::json::encode(*back), orvane::json::encode(edit));
  EXPECT_EQ(back->qelPreset.contrast, 1.0123457f);

  // Changing the copy must not reach the original: a record owns its texts, including those of the
  // preset nested in it.
  QELEdit copy = edit;
  copy.qelPreset.dustTextureName = "dust-12.png";
  copy.qelPreset.lookupName = "other.png";
  EXPECT_EQ(edit.qelPreset.dustTextureName, "dust-11.png");
  EXPECT_EQ(edit.qelPreset.lookupName, "kodak-gold.png");
}

TEST(JsonRecord, PresetsOfBothEarlierLayoutsAreRead) {
  Json current = orvane::json::toJson(QELPreset{});
  // A default preset has no value for its optional texts, so their keys are already absent from
  // `current`; adding the texture name is enough to form the old layout.
  Json earliest = current;  // before isRawPresetNew and processVersion
  earliest["dustTextureName"] = "dust-03.png";
  Json second = earliest;  // added an isRawPreset key that is no longer read
  second["isRawPreset"] = "1";
  for (const Json& layout : {earliest, second}) {
    const auto preset = orvane::json::decode<QELPreset>(layout.dump());
    ASSERT_TRUE(preset) << layout.dump();
    // The old `isRawPreset` value "1" must not leak into the newer field, which stays without a
    // value for both layouts.
    EXPECT_FALSE(preset->isRawPresetNew);
    EXPECT_FALSE(preset->processVersion);
    EXPECT_EQ(preset->dustTextureName, "dust-03.png");
  }
}
