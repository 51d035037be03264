#pragma once
// The two faces of an adjustment tool: the filter value the chain feeds to a filter and
// the whole-number position on the tool's slider (its UI measure), with the conversions
// between them, the slider pixel offset of a measure, and whether any tool differs from
// its default. Arithmetic is in single precision exactly as the sliders have always
// computed it, so a stored value comes back to the same position.
#include "catalog/QELTool.h"

namespace orvane {
class PipelineStateManager;
}

namespace orvane::HelperManager {

int converFilterValueToUIMeasure(const QELTool& tool, float value, bool useSecondSlider, bool isRAWMode);
int converFilterValueToUIMeasureGeneric(float value, bool dualRange, int minScaleValue, int maxScaleValue,
                                        float minValue, float maxValue, int range, bool useLeftRange);

float convertUIMeasureToFilterValue(const QELTool& tool, int measure, bool useSecondSlider, bool isRAWMode);
float convertUIMeasureToFilterValueGeneric(int measure, bool dualRange, int minScaleValue, int maxScaleValue,
                                           float minValue, float maxValue, int range);

int converUIMeasureToPixels(const QELTool& tool, float measure, bool useSecondSlider, double toolSliderWidth1,
                            double toolSliderWidth2);
int converUIMeasureToPixelsGeneric(float measure, int range, double toolSliderWidth);

// YES when any tool but "DATE STAMP" sits at another slider position than its default
// (RAW values in a RAW session).
bool isToolApplied(const PipelineStateManager& state, const QELToolContainer& qelToolContainer);

}  // namespace orvane::HelperManager
