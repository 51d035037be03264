/*
 * Tells whether a preset departs from the default look, and reduces a preset to text by which
 * looks can be compared.
 */
#include "catalog/QELPreset.h"

namespace orvane {

bool PresetContainsNonDefaultValues(const QELPreset& p) {
  const bool anyFlag = p.isBrightnessNonDefault || p.isContrastNonDefault || p.isStrengthNonDefault ||
                       p.isClarityNonDefault || p.isGrainNonDefault || p.isShadowsNonDefault ||
                       p.isHighlightsNonDefault || p.isPreWarmthNonDefault || p.isPostWarmthNonDefault ||
                       p.isPreTintNonDefault || p.isPostTintNonDefault || p.isSaturationNonDefault ||
                       p.isSharpenNonDefault || p.isVignetteNonDefault || p.isFadeNonDefault || p.isDustNonDefault ||
                       p.isVintageLensNonDefault;
  // The flags decide, not the values; a film other than the default counts even when no flag is
  // set.
  return anyFlag || p.lookupName != kDefaultLookupName;
}

std::string lookKey(const QELPreset& preset) {
  QELPreset key = preset;
  // Without the uuid, two presets that differ only in identity give the same text.
  key.uuid.clear();
  return json::encode(key);
}

}  // namespace orvane
