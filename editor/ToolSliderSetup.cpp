/*
 * Chooses the fields behind a tool's slider, first or second, RAW or not, and converts between its
 * filter value and its whole position. The accessors at the top make that choice for the functions
 * below them. Storing and comparing both go through filterValueAt, so a slider back on its default
 * position compares equal to the default without a tolerance.
 */
#include "editor/ToolSliderSetup.h"

#include "pipeline/ToolValueScales.h"

namespace orvane {

float defaultValueOf(const QELTool& tool, bool second, bool isRAWMode) {
  // The second slider has one set of fields for both modes, so isRAWMode is ignored for it.
  if (second) return tool.defaultValue2;
  return isRAWMode ? tool.rawDefaultValue : tool.defaultValue;
}

float currentValueOf(const QELTool& tool, bool second, bool isRAWMode) {
  if (second) return tool.currentValue2;
  return isRAWMode ? tool.rawCurrentValue : tool.currentValue;
}

void setCurrentValueOf(QELTool& tool, bool second, bool isRAWMode, float value) {
  if (second)
    tool.currentValue2 = value;
  else
    (isRAWMode ? tool.rawCurrentValue : tool.currentValue) = value;
}

int positionOf(const QELTool& tool, bool second, bool isRAWMode, float value) {
  return HelperManager::converFilterValueToUIMeasure(tool, value, second, isRAWMode);
}

ToolSliderSetup toolSliderSetup(const QELTool& tool, bool second, bool isRAWMode, float value) {
  ToolSliderSetup s;
  s.minimum = second ? tool.minScaleValue2 : tool.minScaleValue;
  s.maximum = second ? tool.maxScaleValue2 : tool.maxScaleValue;
  s.position = positionOf(tool, second, isRAWMode, value);
  s.defaultPosition = positionOf(tool, second, isRAWMode, defaultValueOf(tool, second, isRAWMode));
  s.labelText = second ? tool.labelText2 : tool.labelText;
  s.track = s.minimum != 0 ? SliderTrack::TransparentGrey : SliderTrack::WhiteOnGrey;
  // A scale from -100 to 100 gets its mark at (-100 + 100) / 2 = 0; other ranges leave centreMark
  // empty.
  if ((second ? tool.range2 : tool.range) == 200) {
    const bool asShot = isRAWMode && !second && (tool.toolName == "PRE-WARMTH" || tool.toolName == "PRE-TINT");
    s.centreMark = asShot ? positionOf(tool, false, true, tool.rawDefaultValue) : (s.minimum + s.maximum) / 2;
  }
  return s;
}

float filterValueAt(const QELTool& tool, int position, bool second, bool isRAWMode) {
  const float neutral = defaultValueOf(tool, second, isRAWMode);
  // Several filter values can share one whole position; the one under the default always reads
  // back as the default.
  if (position == positionOf(tool, second, isRAWMode, neutral)) return neutral;
  return HelperManager::convertUIMeasureToFilterValue(tool, position, second, isRAWMode);
}

void storeSliderPosition(QELTool& tool, int position, bool second, bool isRAWMode) {
  setCurrentValueOf(tool, second, isRAWMode, filterValueAt(tool, position, second, isRAWMode));
  // Position 0 belongs to neither side, so the last side is kept: moving to -20 and then to 0
  // leaves useLeftRange true.
  if (position == 0) return;
  if (second && tool.dualRange2) tool.useLeftRange2 = position < 0;
  if (!second && tool.dualRange) tool.useLeftRange = position < 0;
}

bool IsToolNonDefault(const QELTool& tool, int position, bool second, bool isRAWMode) {
  const float value = filterValueAt(tool, position, second, isRAWMode);
  // Only GRAIN's second slider has a default of its own to compare with; every other
  // slider compares with the tool's (RAW) default.
  const bool ownDefault = second && tool.toolName == "GRAIN";
  return value != (ownDefault ? tool.defaultValue2 : defaultValueOf(tool, false, isRAWMode));
}

bool toolDiffersFromDefault(const QELTool& tool, bool isRAWMode) {
  const bool first = currentValueOf(tool, false, isRAWMode) != defaultValueOf(tool, false, isRAWMode);
  // For a one-slider tool currentValue2 is ignored, so a leftover value there cannot mark the
  // button.
  if (!tool.useSecondSlider) return first;
  return first || tool.currentValue2 != tool.defaultValue2;
}

}  // namespace orvane
