/*
 * Checks the conversions between slider positions, filter values and pixels, and the test for
 * whether a tool has been changed. The generic functions take the scale as plain numbers; the
 * tool-level forms pick those numbers from a QELTool, by slider and RAW mode. isToolApplied builds
 * on the same scales, so a change smaller than one slider step does not count.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "pipeline/PipelineStateManager.h"
#include "pipeline/ToolValueScales.h"

using namespace orvane;
using namespace orvane::HelperManager;

// A plain slider maps its scale onto min to max: 30 on 0 to 100 with values 0.5 to 1.5 gives 0.5 +
// 30 * 1 / 100 = 0.8. A dual slider has its zero in the middle, with min as the value at the left
// end and max at the right end: -50 gives half of 10, which is 5, and 50 gives half of 2, which is
// 1.
TEST(ToolValueScales, MeasuresToValuesAndBack) {
  struct ToValue {
    int measure;
    bool dual;
    int minScale, maxScale;
    float min, max;
    int range;
    float expected;
  };
  const ToValue toValue[] = {
      {0, false, -100, 100, 0, 2, 200, 1.0f},     {-100, false, -100, 100, 0, 2, 200, 0.0f},
      {100, false, -100, 100, 0, 2, 200, 2.0f},   {30, false, 0, 100, 0.5f, 1.5f, 100, 0.8f},
      {-50, true, -100, 100, 10, 2, 200, 5.0f},   {50, true, -100, 100, 10, 2, 200, 1.0f},
      {0, true, -100, 100, 10, 2, 200, 0.0f},
  };
  for (const auto& c : toValue)
    EXPECT_FLOAT_EQ(convertUIMeasureToFilterValueGeneric(c.measure, c.dual, c.minScale, c.maxScale, c.min, c.max, c.range),
                    c.expected)
        << c.measure;

  struct ToMeasure {
    float value;
    bool dual;
    int minScale, maxScale;
    float min, max;
    int range;
    bool left;
    int expected;
  };
  // On a dual slider the value alone does not tell the side, so the last input does. 5 is half of
  // the left end's 10, hence -50, but two and a half times the right end's 2, hence 250; the
  // result is not clamped to the scale.
  const ToMeasure toMeasure[] = {
      {1.0f, false, -100, 100, 0, 2, 200, false, 0},
      {0.0299f, false, 0, 100, 0, 1, 100, false, 2},  // truncated toward zero
      {-0.0299f, false, 0, 100, 0, 1, 100, false, -2},
      {5, true, -100, 100, 10, 2, 200, true, -50},
      {5, true, -100, 100, 10, 2, 200, false, 250},  // the same value on the right half
      {0, true, -100, 100, 10, 2, 200, true, 0},
  };
  for (const auto& c : toMeasure)
    EXPECT_EQ(converFilterValueToUIMeasureGeneric(c.value, c.dual, c.minScale, c.maxScale, c.min, c.max, c.range, c.left),
              c.expected)
        << c.value;
}

TEST(ToolValueScales, PixelsAndDegenerateScales) {
  EXPECT_EQ(converUIMeasureToPixelsGeneric(100, 200, 300), 150);
  EXPECT_EQ(converUIMeasureToPixelsGeneric(-100, 200, 300), -150);
  // 33 * 300 / 200 is 49.5, and the fraction is dropped.
  EXPECT_EQ(converUIMeasureToPixelsGeneric(33, 200, 300), 49);
  // Ranges below 2 and zero divisors answer something, without failing.
  EXPECT_EQ(converUIMeasureToPixelsGeneric(10, 1, 300), INT_MAX);
  // Converting infinity or NaN to int is undefined in C++, so the int forms need fixed answers,
  // here 0 or INT_MAX. The float forms further down can return INFINITY itself.
  EXPECT_EQ(converUIMeasureToPixelsGeneric(0, 0, 300), 0);
  EXPECT_EQ(converFilterValueToUIMeasureGeneric(1, false, -100, 100, 0, 0, 0, false), 0);
  EXPECT_EQ(converFilterValueToUIMeasureGeneric(1, true, 0, 0, 0, 0, 200, true), 0);
  EXPECT_EQ(converFilterValueToUIMeasureGeneric(1, true, -100, 100, 0, 0, 200, false), INT_MAX);
  EXPECT_EQ(convertUIMeasureToFilterValueGeneric(5, false, -1, 1, 0, 1, 0), INFINITY);
  EXPECT_EQ(convertUIMeasureToFilterValueGeneric(5, true, 0, 0, 0, 1, 0), INFINITY);
}

TEST(ToolValueScales, ToolLevelFormsPickTheirFields) {
  QELTool tool;
  tool.minValue = 0, tool.maxValue = 2, tool.rawMinValue = -4, tool.rawMaxValue = 4;
  tool.minScaleValue = -100, tool.maxScaleValue = 100, tool.range = 200;
  tool.minValue2 = 0, tool.maxValue2 = 10, tool.minScaleValue2 = 0, tool.maxScaleValue2 = 100, tool.range2 = 100;
  // The flags are second slider, then RAW. Position 50 lies 150 steps from -100, so the plain
  // range gives 150 * 2 / 200 = 1.5 and the RAW range -4 + 150 * 8 / 200 = 2.
  EXPECT_FLOAT_EQ(convertUIMeasureToFilterValue(tool, 50, false, false), 1.5f);
  EXPECT_FLOAT_EQ(convertUIMeasureToFilterValue(tool, 50, false, true), 2.0f);
  EXPECT_FLOAT_EQ(convertUIMeasureToFilterValue(tool, 50, true, true), 5.0f);  // RAW ignored on the second slider
  EXPECT_EQ(converFilterValueToUIMeasure(tool, 5.0f, true, false), 50);
  // The two lengths belong to the two sliders: the second gives 50 * 100 / 100 = 50, the first 50
  // * 300 / 200 = 75.
  EXPECT_EQ(converUIMeasureToPixels(tool, 50, true, 300, 100), 50);
  EXPECT_EQ(converUIMeasureToPixels(tool, 50, false, 300, 100), 75);
}

TEST(ToolValueScales, ToolAppliedComparesSliderPositions) {
  PipelineStateManager state;
  QELToolContainer tools;
  QELTool base;
  base.minValue = 0, base.maxValue = 1, base.rawMinValue = 0, base.rawMaxValue = 1;
  base.minScaleValue = 0, base.maxScaleValue = 100, base.range = 100;
  QELTool stamp = base, grain = base;
  stamp.toolName = "DATE STAMP", stamp.currentValue = 1;
  grain.toolName = "GRAIN";
  tools.qelTools = {stamp, grain};
  EXPECT_FALSE(isToolApplied(state, tools)) << "only the date stamp differs";
  // 0.009 on a range of 100 is 0.9 of a step, which truncates to position 0, the same as
  // unchanged.
  tools.qelTools[1].currentValue = 0.009f;
  EXPECT_FALSE(isToolApplied(state, tools)) << "less than one step";
  tools.qelTools[1].currentValue = 0.02f;
  EXPECT_TRUE(isToolApplied(state, tools));
  state.isRAWMode = true;  // RAW sessions compare the RAW values
  EXPECT_FALSE(isToolApplied(state, tools));
  // RAW mode is still on and the first slider counts as unchanged there, so a true result can come
  // from the second slider alone.
  tools.qelTools[1].useSecondSlider = true;
  tools.qelTools[1].range2 = 100, tools.qelTools[1].maxValue2 = 1, tools.qelTools[1].currentValue2 = 0.5f;
  EXPECT_TRUE(isToolApplied(state, tools));
}
