/*
 * Holds one record per adjustment tool, loaded from the catalogue and then changed in place while
 * editing. The editor writes a tool's current value here when a slider moves, and later builds a
 * look by reading the records back. The first slider has separate value slots for ordinary and RAW
 * photos, and slider positions are kept apart from the filter values they convert to.
 */
#pragma once
// One adjustment tool of the tool catalogue ("Tools", "VideoTools"), and the catalogue.
// During an editing session these records are the live store of the tool values.
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"

namespace orvane {

struct QELTool {
  std::string toolName;
  std::string rawToolName;
  std::string labelText;
  std::string backgroundImageSelected;
  std::string backgroundImageDeselected;
  std::string backgroundImageSelected5;
  std::string backgroundImageDeselected5;
  float minValue = 0;
  float maxValue = 0;
  float rawMinValue = 0;
  float rawMaxValue = 0;
  float defaultValue = 0;
  float rawDefaultValue = 0;
  // The live value for ordinary photos; in RAW mode setSliderPosition writes rawCurrentValue
  // instead and leaves this one alone.
  float currentValue = 0;
  float rawCurrentValue = 0;
  // Slider positions, both ends included: with -100 and 100 as the limits, setSliderPosition
  // accepts -100 and refuses -101.
  std::int32_t minScaleValue = 0;
  std::int32_t maxScaleValue = 0;
  std::int32_t range = 0;
  // Lets the sign of the position choose a side: a negative one sets useLeftRange, a positive one
  // clears it, and 0 keeps the side used last.
  bool dualRange = false;
  bool useLeftRange = false;
  bool useSecondSlider = false;
  std::string labelText2;
  float minValue2 = 0;
  float maxValue2 = 0;
  float defaultValue2 = 0;
  // Used for RAW and ordinary photos alike; the second slider has no RAW slot of its own.
  float currentValue2 = 0;
  std::int32_t minScaleValue2 = 0;
  std::int32_t maxScaleValue2 = 0;
  std::int32_t range2 = 0;
  bool dualRange2 = false;
  bool useLeftRange2 = false;

  static constexpr auto fields() {
    using json::field;
    return std::tuple{
        field("toolName", &QELTool::toolName),
        field("rawToolName", &QELTool::rawToolName),
        field("labelText", &QELTool::labelText),
        field("backgroundImageSelected", &QELTool::backgroundImageSelected),
        field("backgroundImageDeselected", &QELTool::backgroundImageDeselected),
        field("backgroundImageSelected5", &QELTool::backgroundImageSelected5),
        field("backgroundImageDeselected5", &QELTool::backgroundImageDeselected5),
        field("minValue", &QELTool::minValue),
        field("maxValue", &QELTool::maxValue),
        field("rawMinValue", &QELTool::rawMinValue),
        field("rawMaxValue", &QELTool::rawMaxValue),
        field("defaultValue", &QELTool::defaultValue),
        field("rawDefaultValue", &QELTool::rawDefaultValue),
        field("currentValue", &QELTool::currentValue),
        field("rawCurrentValue", &QELTool::rawCurrentValue),
        field("minScaleValue", &QELTool::minScaleValue),
        field("maxScaleValue", &QELTool::maxScaleValue),
        field("range", &QELTool::range),
        field("dualRange", &QELTool::dualRange),
        field("useLeftRange", &QELTool::useLeftRange),
        field("useSecondSlider", &QELTool::useSecondSlider),
        field("labelText2", &QELTool::labelText2),
        field("minValue2", &QELTool::minValue2),
        field("maxValue2", &QELTool::maxValue2),
        field("defaultValue2", &QELTool::defaultValue2),
        field("currentValue2", &QELTool::currentValue2),
        field("minScaleValue2", &QELTool::minScaleValue2),
        field("maxScaleValue2", &QELTool::maxScaleValue2),
        field("range2", &QELTool::range2),
        field("dualRange2", &QELTool::dualRange2),
        field("useLeftRange2", &QELTool::useLeftRange2),
    };
  }
};

struct QELToolContainer {
  std::vector<QELTool> qelTools;

  static constexpr auto fields() { return std::tuple{json::field("qelTools", &QELToolContainer::qelTools)}; }
};

}  // namespace orvane
