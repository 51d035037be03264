/*
 * Converts between a tool's filter value and its whole slider position, and from a position to a
 * pixel offset. A dual-range tool scales each side of zero by its own limits; any other tool
 * divides one span into equal steps, shifted by half the range when its scale starts below zero.
 * The versions taking a QELTool choose the slider and the RAW or ordinary limits, then call the
 * generic ones. isToolApplied builds on these conversions and compares positions, not raw values.
 */
#include "pipeline/ToolValueScales.h"

#include <climits>
#include <cmath>

#include "pipeline/PipelineStateManager.h"

namespace orvane::HelperManager {
namespace {

// Truncation toward zero. A degenerate scale (a zero divisor) gives infinities or NaN;
// those become 0 or the nearest int instead of undefined behaviour.
int truncToInt(double x) {
  if (std::isnan(x)) return 0;
  // Compared in double, where both int limits are exact; in float INT_MAX would round up.
  if (x >= double(INT_MAX)) return INT_MAX;
  if (x <= double(INT_MIN)) return INT_MIN;
  return int(x);
}

}  // namespace

int converFilterValueToUIMeasureGeneric(float value, bool dualRange, int minScaleValue, int maxScaleValue,
                                        float minValue, float maxValue, int range, bool useLeftRange) {
  if (dualRange) {
    // Zero is the shared middle of both sides and is answered before any division by a limit.
    if (value == 0) return 0;
    // The caller's flag picks the side, not the sign of the value. With minScaleValue -100 and
    // minValue -2, a value of -1 gives -50.
    return useLeftRange ? truncToInt(float(minScaleValue) * value / minValue)
                        : truncToInt(float(maxScaleValue) * value / maxValue);
  }
  float t = (value - minValue) / ((maxValue - minValue) / float(range));
  // Shifted before truncating, so fractions on both sides drop toward the middle. For values 0 to
  // 50 and a range of 200, a value of 30 is step 120, hence position 20.
  if (minScaleValue < 0) t -= float(range / 2);
  return truncToInt(t);
}

float convertUIMeasureToFilterValueGeneric(int measure, bool dualRange, int minScaleValue, int maxScaleValue,
                                           float minValue, float maxValue, int range) {
  if (dualRange) {
    if (measure < 0) return float(measure) * minValue / float(minScaleValue);
    if (measure == 0) return 0;
    return float(measure) * maxValue / float(maxScaleValue);
  }
  const int k = minScaleValue < 0 ? measure + range / 2 : measure;
  // Undoes the shift with the same integer half, so an odd range cancels too: position 20 becomes
  // step 120 and value 30 again. The fused multiply-add rounds once; a separately rounded product
  // could differ in the last bit and truncate to a neighbouring position.
  return std::fmaf(float(k), (maxValue - minValue) / float(range), minValue);
}

// Truncates twice, first to a whole percent of half the range, then to a pixel of half the slider.
// With range 30 and width 300, measure 7 is 46 percent and 69 pixels, not 70.
int converUIMeasureToPixelsGeneric(float measure, int range, double toolSliderWidth) {
  const int percent = truncToInt(100.0f * measure / float(range / 2));
  return truncToInt((toolSliderWidth * 0.5) * percent / 100);
}

int converFilterValueToUIMeasure(const QELTool& t, float value, bool useSecondSlider, bool isRAWMode) {
  // The second slider has a single set of limits, so RAW mode does not matter to it.
  if (useSecondSlider)
    return converFilterValueToUIMeasureGeneric(value, t.dualRange2, t.minScaleValue2, t.maxScaleValue2, t.minValue2,
                                               t.maxValue2, t.range2, t.useLeftRange2);
  return converFilterValueToUIMeasureGeneric(value, t.dualRange, t.minScaleValue, t.maxScaleValue,
                                             isRAWMode ? t.rawMinValue : t.minValue,
                                             isRAWMode ? t.rawMaxValue : t.maxValue, t.range, t.useLeftRange);
}

float convertUIMeasureToFilterValue(const QELTool& t, int measure, bool useSecondSlider, bool isRAWMode) {
  if (useSecondSlider)
    return convertUIMeasureToFilterValueGeneric(measure, t.dualRange2, t.minScaleValue2, t.maxScaleValue2,
                                                t.minValue2, t.maxValue2, t.range2);
  return convertUIMeasureToFilterValueGeneric(measure, t.dualRange, t.minScaleValue, t.maxScaleValue,
                                              isRAWMode ? t.rawMinValue : t.minValue,
                                              isRAWMode ? t.rawMaxValue : t.maxValue, t.range);
}

int converUIMeasureToPixels(const QELTool& t, float measure, bool useSecondSlider, double toolSliderWidth1,
                            double toolSliderWidth2) {
  return useSecondSlider ? converUIMeasureToPixelsGeneric(measure, t.range2, toolSliderWidth2)
                         : converUIMeasureToPixelsGeneric(measure, t.range, toolSliderWidth1);
}

bool isToolApplied(const PipelineStateManager& state, const QELToolContainer& container) {
  for (const QELTool& t : container.qelTools) {
    if (t.toolName == "DATE STAMP") continue;
    const float defaultValue = state.isRAWMode ? t.rawDefaultValue : t.defaultValue;
    const float currentValue = state.isRAWMode ? t.rawCurrentValue : t.currentValue;
    // Comparing positions means that a difference too small to move the slider does not count as
    // an edit.
    if (converFilterValueToUIMeasure(t, defaultValue, false, state.isRAWMode) !=
        converFilterValueToUIMeasure(t, currentValue, false, state.isRAWMode))
      return true;
    if (t.useSecondSlider && converFilterValueToUIMeasure(t, t.defaultValue2, true, false) !=
                                 converFilterValueToUIMeasure(t, t.currentValue2, true, false))
      return true;
  }
  return false;
}

}  // namespace orvane::HelperManager
