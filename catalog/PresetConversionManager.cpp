/*
 * Moves a preset's tool values between ordinary and RAW ranges and recomputes the non-default
 * flags from the results. Most tools use one straight line from range to range; pre-warmth and
 * pre-tint bend at the photo's neutral, and sharpen runs from its default to one chosen end. The
 * two conversions mirror each other and set the mode field without checking it, so a caller must
 * ask IsRawPreset first: converting twice in the same direction would map the values again.
 */
#include "catalog/PresetConversionManager.h"

#include <cmath>
#include <string_view>

#include "catalog/CatalogLookups.h"
#include "catalog/PresetToolFields.h"

namespace orvane {
namespace {

using Line = PresetConversionManager;

// Zero is stored as positive zero, so a converted preset never writes "-0".
float positiveZero(float v) { return v == 0.0f ? 0.0f : v; }

// Cuts toward zero, so 5000.2 and 5000.9 both give 5000.
float integerPart(float v) { return std::trunc(v); }

// The tools whose value maps along one straight line between the two ranges.
constexpr std::string_view kLinearTools[] = {"BRIGHTNESS", "CONTRAST",    "STRENGTH",    "CLARITY",    "SHADOWS",
                                             "HIGHLIGHTS", "POST-WARMTH", "POST-TINT",   "SATURATION", "VIGNETTE",
                                             "FADE",       "DUST",        "VINTAGE LENS"};

// DUST has no entry in the plain-field table (capture and apply treat it apart).
float QELPreset::*valueOf(std::string_view toolName) {
  if (toolName == "DUST") return &QELPreset::dust;
  // The lookup result is used without a null check, so a name passed here must be DUST or stand in
  // the plain-field table. Every entry of kLinearTools meets this; a new one must too.
  return plainToolField(toolName)->value;
}
bool QELPreset::*flagOf(std::string_view toolName) {
  if (toolName == "DUST") return &QELPreset::isDustNonDefault;
  return plainToolField(toolName)->flag;
}

// Two lines that meet at the neutral: values up to the neutral map along the line from
// the low ends, values above it along the line to the high ends.
float throughNeutral(float v, float lowEnd, float neutral, float highEnd, float lowTarget, float neutralTarget,
                     float highTarget) {
  // With ends -1 and 1 around neutral 0, and targets 3000, 5000 and 9000, an input of -0.5 gives
  // 4000 and 0.5 gives 7000. A single line from 3000 to 9000 would put the neutral at 6000 instead
  // of 5000.
  return v <= neutral
             ? Line::ConvertFromValueUsingLineEquationStaticDefault(v, lowEnd, neutral, lowTarget, neutralTarget)
             : Line::ConvertFromValueUsingLineEquationStaticDefault(v, neutral, highEnd, neutralTarget, highTarget);
}

}  // namespace

double round3(float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; }

float PresetConversionManager::ConvertFromValueUsingLineEquationStaticDefault(float value, float x1, float x2, float y1,
                                                                              float y2) {
  if (x1 == x2) return y1;
  // Mapping 0...1 to 10...20 gives slope 10 and intercept 10, so 0.5 becomes 15. The input is not
  // clamped: 2 continues along the line to 30.
  const float slope = (y1 - y2) / (x1 - x2);
  float intercept = y2 - slope * x2;
  // Dropping a tiny intercept lets an input of 0 map to exactly 0 instead of a rounding remainder.
  if (std::fabs(intercept + 6.811959e-9f) < 1e-6f) intercept = 0.0f;
  return slope * value + intercept;
}

bool PresetConversionManager::IsRawPreset(QELPreset& preset) const {
  // A stored mode wins over the contrast, and any text other than "1" means ordinary. Converted
  // presets depend on this, since their contrast may lie outside the ordinary range.
  if (preset.isRawPresetNew) return *preset.isRawPresetNew == "1";
  const double contrast = preset.contrast;
  // The bounds are inclusive. A contrast of 0 falls outside them, so such a preset without a
  // stored mode is classified as RAW.
  const bool ordinary = contrast >= 0.8 && contrast <= 1.20005;
  preset.isRawPresetNew = ordinary ? "0" : "1";
  return !ordinary;
}

QELPreset& PresetConversionManager::ConvertPresetFromNonRawToRaw(QELPreset& p, const QELToolContainer* tools, float W,
                                                                 float T) const {
  p.isRawPresetNew = "1";
  for (std::string_view name : kLinearTools) {
    const QELTool* tool = toolNamed(tools, name);
    if (!tool) continue;
    // A reference into the preset, so the assignments below change the stored value itself.
    float& v = p.*valueOf(name);
    v = Line::ConvertFromValueUsingLineEquationStaticDefault(v, tool->minValue, tool->maxValue, tool->rawMinValue,
                                                             tool->rawMaxValue);
    v = positiveZero(v);
    // RAW contrast strictly between -1 and 1 snaps to 0: 0.6 becomes 0, 1.2 stays. This must
    // precede the flag, which is judged on the snapped value. The reverse conversion cannot
    // recover what was cut off.
    if (name == "CONTRAST" && integerPart(v) == 0.0f) v = 0.0f;
    p.*flagOf(name) = round3(v) != round3(tool->rawDefaultValue);
  }
  if (const QELTool* grain = toolNamed(tools, "GRAIN")) {
    p.grainV1 = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(
        p.grainV1, grain->minValue, grain->maxValue, grain->rawMinValue, grain->rawMaxValue));
    // The second grain value has the same range in both modes, so this line leaves it unchanged
    // apart from float rounding.
    p.grainV2 = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(
        p.grainV2, grain->minValue2, grain->maxValue2, grain->minValue2, grain->maxValue2));
    p.isGrainNonDefault =
        round3(p.grainV1) != round3(grain->rawDefaultValue) || round3(p.grainV2) != round3(grain->defaultValue2);
  }
  if (const QELTool* warmth = toolNamed(tools, "PRE-WARMTH")) {
    // The ordinary default lands on W, the neutral passed in, and not on the tool's own RAW
    // default.
    p.prewarmth = positiveZero(throughNeutral(p.prewarmth, warmth->minValue, warmth->defaultValue, warmth->maxValue,
                                              warmth->rawMinValue, W, warmth->rawMaxValue));
    // Warmth is compared by whole units, so 5000.4 counts as default when W is 5000.9. Tint below
    // is compared to three decimals.
    p.isPreWarmthNonDefault = integerPart(p.prewarmth) != integerPart(W);
  }
  if (const QELTool* tint = toolNamed(tools, "PRE-TINT")) {
    p.pretint = positiveZero(throughNeutral(p.pretint, tint->minValue, tint->defaultValue, tint->maxValue,
                                            tint->rawMinValue, T, tint->rawMaxValue));
    p.isPreTintNonDefault = round3(p.pretint) != round3(T);
  }
  if (const QELTool* sharpen = toolNamed(tools, "SHARPEN")) {
    // Both ends must come from the same side, or a value from the left range would be stretched
    // toward the right end.
    const float end = p.sharpenUseLeftRange ? sharpen->minValue : sharpen->maxValue;
    const float rawEnd = p.sharpenUseLeftRange ? sharpen->rawMinValue : sharpen->rawMaxValue;
    p.sharpen = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(p.sharpen, sharpen->defaultValue, end,
                                                                                  sharpen->rawDefaultValue, rawEnd));
    p.isSharpenNonDefault = round3(p.sharpen) != round3(sharpen->rawDefaultValue);
  }
  return p;
}

// Swaps source and target ranges of the opposite conversion. Warmth and tint return to their
// earlier values only if W and T are the ones used on the way to RAW.
QELPreset& PresetConversionManager::ConvertPresetFromRawToNonRaw(QELPreset& p, const QELToolContainer* tools, float W,
                                                                 float T) const {
  p.isRawPresetNew = "0";
  for (std::string_view name : kLinearTools) {
    const QELTool* tool = toolNamed(tools, name);
    if (!tool) continue;
    float& v = p.*valueOf(name);
    v = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(v, tool->rawMinValue, tool->rawMaxValue,
                                                                          tool->minValue, tool->maxValue));
    p.*flagOf(name) = round3(v) != round3(tool->defaultValue);
  }
  if (const QELTool* grain = toolNamed(tools, "GRAIN")) {
    p.grainV1 = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(
        p.grainV1, grain->rawMinValue, grain->rawMaxValue, grain->minValue, grain->maxValue));
    p.grainV2 = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(
        p.grainV2, grain->minValue2, grain->maxValue2, grain->minValue2, grain->maxValue2));
    p.isGrainNonDefault =
        round3(p.grainV1) != round3(grain->defaultValue) || round3(p.grainV2) != round3(grain->defaultValue2);
  }
  if (const QELTool* warmth = toolNamed(tools, "PRE-WARMTH")) {
    // Here W is the bend in the source range, so a warmth equal to W comes back as the tool's
    // ordinary default.
    p.prewarmth = positiveZero(throughNeutral(p.prewarmth, warmth->rawMinValue, W, warmth->rawMaxValue,
                                              warmth->minValue, warmth->defaultValue, warmth->maxValue));
    p.isPreWarmthNonDefault = integerPart(p.prewarmth) != integerPart(warmth->defaultValue);
  }
  if (const QELTool* tint = toolNamed(tools, "PRE-TINT")) {
    p.pretint = positiveZero(throughNeutral(p.pretint, tint->rawMinValue, T, tint->rawMaxValue, tint->minValue,
                                            tint->defaultValue, tint->maxValue));
    p.isPreTintNonDefault = round3(p.pretint) != round3(tint->defaultValue);
  }
  if (const QELTool* sharpen = toolNamed(tools, "SHARPEN")) {
    const float rawEnd = p.sharpenUseLeftRange ? sharpen->rawMinValue : sharpen->rawMaxValue;
    const float end = p.sharpenUseLeftRange ? sharpen->minValue : sharpen->maxValue;
    p.sharpen = positiveZero(Line::ConvertFromValueUsingLineEquationStaticDefault(p.sharpen, sharpen->rawDefaultValue,
                                                                                  rawEnd, sharpen->defaultValue, end));
    p.isSharpenNonDefault = round3(p.sharpen) != round3(sharpen->defaultValue);
  }
  return p;
}

void PresetConversionManager::CorrectRawHighlights(std::optional<QELEditCategoryContainer>& edits) const {
  if (!edits || edits->qelEditCategories.empty()) return;
  for (QELEdit& edit : edits->qelEditCategories.front().qelEdits) {
    if (edit.isPlusButton) continue;
    // IsRawPreset is called first and stores the mode in edits that lack it, whatever their
    // highlights are. A second run finds no 1.0 left among the RAW edits, so it changes no more
    // highlights.
    if (IsRawPreset(edit.qelPreset) && edit.qelPreset.highlights == 1.0f) edit.qelPreset.highlights = 0.7f;
  }
}

}  // namespace orvane
