/*
 * Checks PresetConversionManager, which decides whether a preset holds ordinary or RAW values and
 * maps its fields between the two scales. Each mapping is a straight line through the range ends
 * of the matching tool, except that the white balance bends at the photo's own neutral, passed in
 * as temperature and tint. Conversions change the preset in place, flip its mode flag and refresh
 * the non-default flags of the tools they find. The last test covers a repair pass over a whole
 * document of stored edits, which relies on the same classification.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "catalog/CatalogLookups.h"
#include "catalog/PresetConversionManager.h"
#include "catalog/PresetManager.h"
#include "tests/catalog/CatalogFixtures.h"

using namespace orvane;
using catalog_fixtures::makeTool;

namespace {

constexpr float kW = 5200;  // a RAW photo's neutral temperature and tint
constexpr float kT = 8;

// Leaving the flag out gives a preset of unknown mode, which IsRawPreset must then judge by
// contrast. The other fields keep the defaults of QELPreset.
QELPreset withContrast(std::optional<std::string> rawFlag, float contrast) {
  QELPreset p;
  p.contrast = contrast;
  p.isRawPresetNew = std::move(rawFlag);
  return p;
}

}  // namespace

TEST(PresetClassification, ByFlagElseByContrastWhichIsThenRecorded) {
  struct Case {
    std::optional<std::string> flag;
    float contrast;
    bool raw;
  };
  // Without a flag, contrast from 0.8 to about 1.2 means ordinary: 1.20005 is still inside the
  // tolerance and 1.2001 is outside. Zero lies outside as well, so an otherwise empty preset with
  // no flag would be taken for RAW. With a flag the contrast is ignored, and a text other than 1,
  // such as yes, means ordinary.
  const Case cases[] = {
      {std::nullopt, 1.20005f, false},
      {std::nullopt, 1.2001f, true},
      {std::nullopt, 0.8f, false},
      {std::nullopt, 0.79f, true},
      {std::nullopt, 1.0f, false},
      {std::nullopt, 0.0f, true},
      {"1", 1.0f, true},
      {"0", 35.0f, false},
      {"yes", 35.0f, false},
  };
  const PresetConversionManager conversion;
  for (const Case& c : cases) {
    QELPreset p = withContrast(c.flag, c.contrast);
    // The call may write to the preset: it fills in a missing flag, so a later change of contrast
    // cannot alter the classification.
    EXPECT_EQ(conversion.IsRawPreset(p), c.raw) << c.contrast << " " << c.flag.value_or("absent");
    ASSERT_TRUE(p.isRawPresetNew);
    // A recorded flag is never rewritten; a missing one records the classification.
    EXPECT_EQ(*p.isRawPresetNew, c.flag ? *c.flag : std::string(c.raw ? "1" : "0"));
  }
}

TEST(PresetConversion, StraightLineWithTheInterceptRule) {
  using L = PresetConversionManager;
  EXPECT_FLOAT_EQ(L::ConvertFromValueUsingLineEquationStaticDefault(0.0f, -0.5f, 0.5f, -2.0f, 2.0f), 0.0f);
  // The arguments are the value, the two ends of the source range, then the two ends of the target
  // range. Here the slope is 4 / 1 and the line passes through zero, so 0.25 becomes 1.
  EXPECT_FLOAT_EQ(L::ConvertFromValueUsingLineEquationStaticDefault(0.25f, -0.5f, 0.5f, -2.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(L::ConvertFromValueUsingLineEquationStaticDefault(7.0f, 0.0f, 10.0f, 0.0f, 10.0f), 7.0f);
  // The line through (0.1, 0.3) and (0.3, 0.9) has an intercept of 6e-8 in floats: noise
  // that the rule turns into an exact zero, so 0 maps onto 0.
  EXPECT_EQ(L::ConvertFromValueUsingLineEquationStaticDefault(0.0f, 0.1f, 0.3f, 0.3f, 0.9f), 0.0f);
  // A vertical line yields a number, never NaN.
  EXPECT_EQ(L::ConvertFromValueUsingLineEquationStaticDefault(3.0f, 2.0f, 2.0f, 5.0f, 9.0f), 5.0f);
}

TEST(PresetConversion, ContrastWhoseRawValueHasNoIntegerPartBecomesZero) {
  // Ordinary 0.8 ... 1.2 maps onto RAW 0 ... 4, so 0.86 maps to 0.6.
  QELToolContainer tools{{makeTool("CONTRAST", 0.8f, 1.2f, 1.0f, 0.0f, 4.0f, 2.0f)}};
  const PresetConversionManager conversion;
  // The position in the range is 0.06 / 0.4 = 0.15, and 0.15 * 4 = 0.6. Its integer part is 0, so
  // the result is cut to 0 and not kept as a small contrast.
  QELPreset p = withContrast("0", 0.86f);
  conversion.ConvertPresetFromNonRawToRaw(p, &tools, kW, kT);
  EXPECT_EQ(p.contrast, 0.0f);
  // Comparing with 0 also accepts negative zero, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(p.contrast));
  EXPECT_EQ(*p.isRawPresetNew, "1");
  // The RAW neutral of this tool is 2, so the resulting 0 counts as a change.
  EXPECT_TRUE(p.isContrastNonDefault);

  // The other direction keeps a value below 1: RAW 0.6 -> ordinary 0.86, and RAW 3 -> 1.1.
  QELToolContainer back{{makeTool("CONTRAST", 0.0f, 4.0f, 2.0f, 0.0f, 4.0f, 2.0f)}};
  QELPreset q = withContrast("1", 0.6f);
  conversion.ConvertPresetFromRawToNonRaw(q, &back, kW, kT);
  // Both ranges of this tool run from 0 to 4, so the line maps each value onto itself and 0.6
  // comes back uncut.
  EXPECT_FLOAT_EQ(q.contrast, 0.6f);
  EXPECT_EQ(*q.isRawPresetNew, "0");
}

TEST(PresetConversion, WarmthAndTintDefaultsMapOntoThePhotosNeutralAndBack) {
  const QELToolContainer tools = catalog_fixtures::shippedTools();
  const PresetConversionManager conversion;
  QELPreset p = makeEmptyPreset(false);
  p.prewarmth = toolNamed(&tools, "PRE-WARMTH")->defaultValue;
  p.pretint = toolNamed(&tools, "PRE-TINT")->defaultValue;
  conversion.ConvertPresetFromNonRawToRaw(p, &tools, kW, kT);
  // Exact equality is wanted here: a rounding error at the neutral point could set the non-default
  // flag on an untouched white balance.
  EXPECT_EQ(p.prewarmth, kW);
  EXPECT_EQ(p.pretint, kT);
  EXPECT_FALSE(p.isPreWarmthNonDefault);
  EXPECT_FALSE(p.isPreTintNonDefault);
  // The same preset goes back with the same neutral; the way back gives 6500 and 0 only if both
  // calls receive the same temperature and tint.
  conversion.ConvertPresetFromRawToNonRaw(p, &tools, kW, kT);
  EXPECT_EQ(p.prewarmth, 6500.0f);
  EXPECT_EQ(p.pretint, 0.0f);
  EXPECT_FALSE(p.isPreWarmthNonDefault);

  // Each side of the neutral has its own line: the ends map onto the RAW ends.
  QELPreset warm = makeEmptyPreset(false);
  warm.prewarmth = toolNamed(&tools, "PRE-WARMTH")->maxValue;
  conversion.ConvertPresetFromNonRawToRaw(warm, &tools, kW, kT);
  EXPECT_EQ(warm.prewarmth, toolNamed(&tools, "PRE-WARMTH")->rawMaxValue);
  EXPECT_TRUE(warm.isPreWarmthNonDefault);
}

TEST(PresetConversion, EveryShippedToolSurvivesTheRoundTrip) {
  const QELToolContainer tools = catalog_fixtures::shippedTools();
  const PresetConversionManager conversion;
  QELPreset p = makeEmptyPreset(false);
  p.brightness = 0.25f;
  // Contrast has to land on a RAW value of at least 1 in size; a smaller one would be cut to 0 and
  // could not come back.
  p.contrast = 1.1f;
  p.strength = 60;
  p.clarity = 0.4f;
  p.grainV1 = 0.5f;
  p.grainV2 = 0.75f;
  p.shadows = -0.3f;
  p.highlights = 0.6f;
  p.prewarmth = 5000;
  p.postwarmth = 7000;
  p.pretint = 10;
  p.posttint = -12;
  p.saturation = 1.3f;
  p.sharpen = 1.5f;
  p.sharpenUseLeftRange = true;
  p.vignette = 0.5f;
  p.fade = 30;
  p.dust = -0.4f;
  p.vintageLens = 0.005f;
  p.isTimeStampDisabled = 1;
  // Copied before the first conversion, because both conversions overwrite the preset.
  const QELPreset original = p;
  conversion.ConvertPresetFromNonRawToRaw(p, &tools, kW, kT);
  // makeEmptyPreset left these flags clear and the test never sets them, so the conversion must
  // have worked them out from the values.
  EXPECT_TRUE(p.isBrightnessNonDefault && p.isGrainNonDefault && p.isHighlightsNonDefault && p.isSharpenNonDefault &&
              p.isDustNonDefault && p.isPreWarmthNonDefault && p.isPreTintNonDefault && p.isFadeNonDefault);
  EXPECT_FLOAT_EQ(p.brightness, 1.0f);  // -0.5 ... 0.5 onto -2 ... 2 EV
  conversion.ConvertPresetFromRawToNonRaw(p, &tools, kW, kT);
  // The check reaches only the fields in this table, so a newly converted field needs a row here
  // to be covered.
  const std::pair<const char*, float QELPreset::*> fields[] = {
      {"brightness", &QELPreset::brightness},
      {"contrast", &QELPreset::contrast},
      {"strength", &QELPreset::strength},
      {"clarity", &QELPreset::clarity},
      {"grainV1", &QELPreset::grainV1},
      {"grainV2", &QELPreset::grainV2},
      {"shadows", &QELPreset::shadows},
      {"highlights", &QELPreset::highlights},
      {"prewarmth", &QELPreset::prewarmth},
      {"postwarmth", &QELPreset::postwarmth},
      {"pretint", &QELPreset::pretint},
      {"posttint", &QELPreset::posttint},
      {"saturation", &QELPreset::saturation},
      {"sharpen", &QELPreset::sharpen},
      {"vignette", &QELPreset::vignette},
      {"fade", &QELPreset::fade},
      {"dust", &QELPreset::dust},
      {"vintageLens", &QELPreset::vintageLens},
      {"isTimeStampDisabled", &QELPreset::isTimeStampDisabled}};
  // The tolerance is 0.001 for values up to 1 and grows with the value above that: 0.001 for a
  // brightness of 0.25, but 5 for a warmth of 5000.
  for (const auto& [name, member] : fields)
    EXPECT_NEAR(p.*member, original.*member, 1e-3f * std::max(1.0f, std::fabs(original.*member))) << name;
  // The film belongs to neither scale and must pass through unchanged.
  EXPECT_EQ(p.lookupName, original.lookupName);
}

TEST(PresetConversion, NeutralLookStaysNeutralAndAbsentToolsAreUntouched) {
  const QELToolContainer tools = catalog_fixtures::shippedTools();
  const PresetConversionManager conversion;
  // The shipped new-edit entry holds every tool at its neutral value.
  QELPreset p = makeEmptyPreset(false);
  // Grain is the one tool with two values here, so both of its neutrals are taken from the
  // catalogue.
  for (const QELTool& t : tools.qelTools) {
    if (t.toolName == "GRAIN") {
      p.grainV1 = t.defaultValue;
      p.grainV2 = t.defaultValue2;
    }
  }
  // These are the fields whose ordinary neutral is not zero; left at zero they would be converted
  // as strong changes and the checks below would fail.
  p.contrast = 1;
  p.strength = 100;
  p.saturation = 1;
  p.highlights = 1;
  p.prewarmth = p.postwarmth = 6500;
  conversion.ConvertPresetFromNonRawToRaw(p, &tools, kW, kT);
  EXPECT_FALSE(PresetContainsNonDefaultValues(p));
  conversion.ConvertPresetFromRawToNonRaw(p, &tools, kW, kT);
  EXPECT_FALSE(PresetContainsNonDefaultValues(p));

  QELPreset lone = makeEmptyPreset(false);
  lone.fade = 42;
  lone.isFadeNonDefault = true;
  // A catalogue without a FADE tool offers no range to convert with, so both the value and its
  // flag must stay as they are.
  const QELToolContainer onlyContrast{{makeTool("CONTRAST", 0.8f, 1.2f, 1.0f, -100, 100, 0)}};
  conversion.ConvertPresetFromNonRawToRaw(lone, &onlyContrast, kW, kT);
  EXPECT_EQ(lone.fade, 42);
  EXPECT_TRUE(lone.isFadeNonDefault);
  // Null tools must be accepted as well, and the look still ends up marked as RAW.
  conversion.ConvertPresetFromNonRawToRaw(lone, nullptr, kW, kT);
  EXPECT_EQ(*lone.isRawPresetNew, "1");
}

TEST(PresetConversion, RawHighlightsOfStoredEditsAreRepaired) {
  struct Case {
    std::optional<std::string> flag;
    float contrast;
    float highlights;
    bool plus;
    float expected;
  };
  // The value 0.7 is what the ordinary neutral of 1.0 becomes in RAW, so an exact 1.0 in a RAW
  // edit is replaced by it. Nearby values such as 0.9 stay.
  const Case cases[] = {
      {"1", 0, 1.0f, false, 0.7f},            // RAW with 1.0: repaired
      {"0", 1, 1.0f, false, 1.0f},            // ordinary keeps 1.0
      {std::nullopt, 25, 1.0f, false, 0.7f},  // classified RAW by its contrast
      {std::nullopt, 1, 1.0f, false, 1.0f},
      {"1", 0, 0.9f, false, 0.9f},  // only exactly 1.0
      {"1", 0, 1.0f, true, 1.0f},   // the new-edit entry is skipped
  };
  std::optional<QELEditCategoryContainer> doc = QELEditCategoryContainer{{QELEditCategory{0, "MY EDITS", {}}}};
  for (const Case& c : cases) {
    QELEdit e;
    e.isPlusButton = c.plus;
    e.qelPreset = withContrast(c.flag, c.contrast);
    e.qelPreset.highlights = c.highlights;
    // One edit is added per case in table order, so the index in the loop below finds the matching
    // expectation.
    doc->qelEditCategories[0].qelEdits.push_back(e);
  }
  PresetConversionManager().CorrectRawHighlights(doc);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QELPreset& p = doc->qelEditCategories[0].qelEdits[i].qelPreset;
    EXPECT_EQ(p.highlights, cases[i].expected) << "case " << i;
    // The pass also records a mode on edits that had none, as in cases 2 and 3. The new-edit entry
    // is left out of this check because the pass skips it.
    if (!cases[i].plus) {
      EXPECT_TRUE(p.isRawPresetNew) << "case " << i;
    }
  }
  std::optional<QELEditCategoryContainer> none;
  // An absent document must stay absent and not be replaced by an empty one.
  PresetConversionManager().CorrectRawHighlights(none);
  EXPECT_FALSE(none);
}
