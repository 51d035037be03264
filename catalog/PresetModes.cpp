/*
 * Picks the conversions a look needs and the white-balance source for each, then returns a
 * converted copy. The caller's look stays untouched, even though IsRawPreset may write a missing
 * mode field, because that happens on the copy.
 */
#include "catalog/PresetModes.h"

#include "catalog/CatalogLookups.h"
#include "catalog/PresetConversionManager.h"

namespace orvane {

RawWhiteBalance catalogueWhiteBalance(const QELToolContainer* tools) {
  RawWhiteBalance wb;
  // A missing tool, here or below, leaves its default at 0.
  if (const QELTool* warmth = toolNamed(tools, "PRE-WARMTH")) wb.warmth = warmth->rawDefaultValue;
  if (const QELTool* tint = toolNamed(tools, "PRE-TINT")) wb.tint = tint->rawDefaultValue;
  return wb;
}

RawWhiteBalance photoWhiteBalance(const PresetManager& presets) {
  return {presets.preWarmthRawDefault, presets.preTintRawDefault};
}

QELPreset presetForPreview(const QELPreset& edit, const QELToolContainer* tools, bool isRAWMode,
                           const PresetManager& presets) {
  const PresetConversionManager conversion;
  QELPreset copy = edit;
  if (conversion.IsRawPreset(copy)) {
    const RawWhiteBalance wb = catalogueWhiteBalance(tools);
    conversion.ConvertPresetFromRawToNonRaw(copy, tools, wb.warmth, wb.tint);
  }
  // The copy is in ordinary units by now, whichever mode it came in. A RAW edit in a RAW session
  // therefore goes through both conversions.
  if (isRAWMode) {
    const RawWhiteBalance wb = photoWhiteBalance(presets);
    conversion.ConvertPresetFromNonRawToRaw(copy, tools, wb.warmth, wb.tint);
  }
  return copy;
}

QELPreset previousLookForSession(const QELPreset& look, const QELToolContainer* tools, bool isRAWMode,
                                 const PresetManager& presets) {
  const PresetConversionManager conversion;
  QELPreset copy = look;
  // Asked once, before a conversion rewrites the mode field.
  const bool raw = conversion.IsRawPreset(copy);
  if (isRAWMode && !raw) {
    const RawWhiteBalance wb = photoWhiteBalance(presets);
    conversion.ConvertPresetFromNonRawToRaw(copy, tools, wb.warmth, wb.tint);
  } else if (!isRAWMode && raw) {
    const RawWhiteBalance wb = catalogueWhiteBalance(tools);
    conversion.ConvertPresetFromRawToNonRaw(copy, tools, wb.warmth, wb.tint);
  }
  return copy;
}

QELPreset lookInOrdinaryUnits(const QELPreset& look, const QELToolContainer* tools, const PresetManager& presets) {
  const PresetConversionManager conversion;
  QELPreset copy = look;
  // An ordinary look skips the conversion and keeps its values and flags as they were.
  if (conversion.IsRawPreset(copy)) {
    const RawWhiteBalance wb = photoWhiteBalance(presets);
    conversion.ConvertPresetFromRawToNonRaw(copy, tools, wb.warmth, wb.tint);
  }
  return copy;
}

}  // namespace orvane
