#pragma once
// Conversion of presets between ordinary and RAW tool units, and the classification of
// presets stored before they recorded their mode. Stateless; the editor makes one when
// its screen is set up.
#include <optional>

#include "catalog/QELEdit.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"

namespace orvane {

class PresetConversionManager {
 public:
  // RAW exactly when isRawPresetNew is "1". A preset without the field is classified by
  // its contrast (ordinary contrast lies in 0.8 ... 1.20005) and the result is written
  // into the field.
  bool IsRawPreset(QELPreset& preset) const;

  // Converts `preset` in place and returns it. Tools missing from `tools` leave their
  // fields as they are. W and T are the RAW photo's neutral temperature and tint.
  QELPreset& ConvertPresetFromNonRawToRaw(QELPreset& preset, const QELToolContainer* tools, float preWarmthRawDefault,
                                          float preTintRawDefault) const;
  QELPreset& ConvertPresetFromRawToNonRaw(QELPreset& preset, const QELToolContainer* tools, float preWarmthRawDefault,
                                          float preTintRawDefault) const;

  // The line through (x1, y1) and (x2, y2), evaluated at `value` in 32-bit floats; an
  // intercept within 1e-6 of -6.811959e-9 counts as 0. A vertical line (x1 == x2) has
  // no answer; it yields y1 rather than a NaN that would poison the stored edit.
  static float ConvertFromValueUsingLineEquationStaticDefault(float value, float x1, float x2, float y1, float y2);

  // Stored RAW edits whose highlights are exactly 1.0 get 0.7 (new-edit entry skipped).
  void CorrectRawHighlights(std::optional<QELEditCategoryContainer>& edits) const;
};

// x rounded to three decimals, half away from zero.
double round3(float x);

}  // namespace orvane
