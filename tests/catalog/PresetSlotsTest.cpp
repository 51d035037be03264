/*
 * Checks the slots that hold looks during a session and the unit changes they go through.
 * PresetManager owns the active look, the copy kept for photo sharing and the photo's RAW white
 * balance; EditManager holds the applied and the tried edit and writes the sharing copy into the
 * PresetManager it was given, which therefore has to outlive it. The last test covers the
 * functions that bring a look into the mode of a session without touching their source.
 */
#include <gtest/gtest.h>

#include "catalog/CatalogLookups.h"
#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "catalog/PresetModes.h"
#include "tests/catalog/CatalogFixtures.h"

using namespace orvane;

TEST(PresetManager, StartsWithAnEmptyLookInTheSessionsMode) {
  for (bool raw : {false, true}) {
    const PresetManager presets(raw);
    const QELPreset& p = presets.activePreset;
    EXPECT_EQ(p.lookupName, "lookup.png");
    EXPECT_EQ(p.lookupDisplayName, "None");
    EXPECT_EQ(p.processVersion, "2");
    EXPECT_EQ(p.isRawPresetNew, raw ? "1" : "0");
    // Contrast is 0 here and not its neutral 1, yet the look counts as unchanged on the next line,
    // so a plain field value does not make a look non-default.
    EXPECT_EQ(p.contrast, 0.0f);
    EXPECT_FALSE(PresetContainsNonDefaultValues(p));
    EXPECT_EQ(p.uuid.size(), 36u);
  }
  // Two new managers never share an identity, even though their looks are otherwise equal.
  EXPECT_NE(PresetManager().activePreset.uuid, PresetManager().activePreset.uuid);
}

TEST(EditManager, TheSharingCopyIsKeptOnlyWhenTheSystemAsksForIt) {
  for (bool keep : {true, false}) {
    PresetManager presets;
    EditManager edits(presets, keep);
    QELPreset look = makeEmptyPreset(false);
    look.fade = 12;
    edits.setAppliedEdit(look);
    EXPECT_EQ(edits.appliedEdit()->fade, 12);
    EXPECT_EQ(presets.prePhotoSharingPreset.has_value(), keep);
    if (keep) {
      look.fade = 99;  // copies are deep: the slot does not follow the caller's preset
      EXPECT_EQ(presets.prePhotoSharingPreset->fade, 12);
    }
  }
}

TEST(EditManager, ConfirmingAndDiscardingATriedEdit) {
  PresetManager presets;
  EditManager edits(presets, true);
  QELPreset applied = makeEmptyPreset(false);
  applied.vignette = 0.2f;
  edits.setAppliedEdit(applied);

  QELPreset tried = makeEmptyPreset(false);
  tried.vignette = 0.8f;
  tried.dustTextureName = "dust-02.png";
  edits.previewEdit = tried;
  // Discarding empties the preview slot and hands back the applied look, so the caller can restore
  // it to the tools.
  const auto back = edits.discardPreviewEdit();
  EXPECT_FALSE(edits.previewEdit);
  EXPECT_EQ(back->vignette, 0.2f);

  edits.previewEdit = tried;
  // The texture name passed in replaces the dust-02.png that the tried look carried.
  edits.confirmPreviewEdit("dust-17.png");
  EXPECT_FALSE(edits.previewEdit);
  EXPECT_EQ(edits.appliedEdit()->vignette, 0.8f);
  EXPECT_EQ(edits.appliedEdit()->dustTextureName, "dust-17.png");
  // Confirming goes the same way as applying, so the sharing copy follows too; it would still show
  // 0.2 otherwise.
  EXPECT_EQ(presets.prePhotoSharingPreset->vignette, 0.8f);
}

TEST(EditManager, ARawLookIsSavedInOrdinaryUnitsAndStaysConverted) {
  const QELToolContainer tools = catalog_fixtures::shippedTools();
  PresetManager presets(true);
  // Saving converts with these two values, so they must describe the current photo beforehand:
  // 5600 and 4 then become 6500 and 0.
  presets.preWarmthRawDefault = 5600;
  presets.preTintRawDefault = 4;
  EditManager edits(presets, false);
  // With no applied edit there is nothing to save, and the result is empty instead of a neutral
  // look.
  EXPECT_FALSE(edits.appliedLookForSaving(&tools));

  QELPreset raw = makeEmptyPreset(true);
  raw.prewarmth = 5600;  // the photo's own white balance: neutral
  raw.pretint = 4;
  raw.brightness = 1.0f;  // +1 EV
  raw.isBrightnessNonDefault = true;
  // These four are the RAW neutrals; contrast 0 and highlights 0.7 must both come out as 1 in
  // ordinary units.
  raw.contrast = 0;
  raw.highlights = 0.7f;
  raw.strength = 100;
  raw.saturation = 1;
  edits.setAppliedEdit(raw);
  const auto saved = edits.appliedLookForSaving(&tools);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->isRawPresetNew, "0");
  EXPECT_EQ(saved->prewarmth, 6500.0f);
  EXPECT_EQ(saved->pretint, 0.0f);
  // RAW brightness spans -2 to 2 and ordinary -0.5 to 0.5, so 1 becomes 0.25.
  EXPECT_FLOAT_EQ(saved->brightness, 0.25f);
  EXPECT_FLOAT_EQ(saved->contrast, 1.0f);
  EXPECT_FLOAT_EQ(saved->highlights, 1.0f);
  EXPECT_FALSE(saved->isPreWarmthNonDefault);
  EXPECT_EQ(edits.appliedEdit()->isRawPresetNew, "0");  // the applied look stays converted
}

TEST(PresetModes, EachOccasionUsesItsWhiteBalanceSource) {
  QELToolContainer tools = catalog_fixtures::shippedTools();
  // The catalogue's RAW warmth default differs from this photo's, to tell the sources apart.
  toolNamed(&tools, "PRE-WARMTH")->rawDefaultValue = 5000;
  PresetManager presets;
  presets.preWarmthRawDefault = 6000;
  presets.preTintRawDefault = 0;

  QELPreset rawLook = makeEmptyPreset(true);
  rawLook.prewarmth = 5000;  // neutral by the catalogue, cooler than neutral by the photo
  QELPreset ordinaryLook = makeEmptyPreset(false);
  ordinaryLook.prewarmth = 6500;  // neutral

  struct Case {
    const char* occasion;
    QELPreset result;
    const char* mode;
    float warmth;
  };
  // A RAW look goes to ordinary units by the catalogue's neutral for previews and previous looks,
  // so 5000 gives 6500. Going to RAW uses the photo's neutral, so 6500 gives 6000. A previewed RAW
  // edit therefore moves from 5000 to 6000 even in a RAW session, while a previous RAW look keeps
  // its 5000. Leaving the editor uses the photo's neutral instead, giving about 5642.86.
  const Case cases[] = {
      {"preview of a RAW edit in an ordinary session", presetForPreview(rawLook, &tools, false, presets), "0", 6500},
      {"preview of a RAW edit in a RAW session", presetForPreview(rawLook, &tools, true, presets), "1", 6000},
      {"preview of an ordinary edit in a RAW session", presetForPreview(ordinaryLook, &tools, true, presets), "1",
       6000},
      {"previous RAW look, ordinary session", previousLookForSession(rawLook, &tools, false, presets), "0", 6500},
      {"previous ordinary look, RAW session", previousLookForSession(ordinaryLook, &tools, true, presets), "1", 6000},
      {"previous RAW look, RAW session: unchanged", previousLookForSession(rawLook, &tools, true, presets), "1", 5000},
      {"leaving the editor with a RAW look", lookInOrdinaryUnits(rawLook, &tools, presets), "0",
       3500 + 2500 * 3000 / 3500.0f},  // on the line from (2500, 3500) to the photo's (6000, 6500)
      {"leaving the editor with an ordinary look", lookInOrdinaryUnits(ordinaryLook, &tools, presets), "0", 6500},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.isRawPresetNew, c.mode) << c.occasion;
    EXPECT_FLOAT_EQ(c.result.prewarmth, c.warmth) << c.occasion;
  }
  EXPECT_EQ(rawLook.prewarmth, 5000);  // the sources are copies
}
