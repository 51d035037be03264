#pragma once
// How a tool slider is set up for a value: its ends (the tool's scale values), the
// position of the value, the label, the track (a two-sided tool's slider has a
// transparent grey track on both sides, a one-sided one is filled white up to the thumb
// on grey), and the centre mark of a 200-step scale: the middle, except that a RAW
// photo's warmth and tint sliders mark the photo's own as-shot value.
#include <optional>
#include <string>

#include "catalog/QELTool.h"

namespace orvane {

enum class SliderTrack {
  WhiteOnGrey,      // "line_white" up to the thumb, "Slider Line Grey.png" after it
  TransparentGrey,  // "line_grey_transparent.png" on both sides
};

struct ToolSliderSetup {
  int minimum = 0, maximum = 0;  // the scale values at the two ends
  int position = 0;              // where `value` sits
  int defaultPosition = 0;       // where the tool's default sits
  std::string labelText;
  SliderTrack track = SliderTrack::WhiteOnGrey;
  std::optional<int> centreMark;  // a slider position, on 200-step scales only

  bool twoSided() const { return minimum != 0; }
};

// The first slider (`second` false) or the second one of `tool`, showing the filter
// value `value`; RAW sessions use the first slider's RAW fields.
ToolSliderSetup toolSliderSetup(const QELTool& tool, bool second, bool isRAWMode, float value);

// The default filter value of a slider, and the position it sits at.
float defaultValueOf(const QELTool& tool, bool second, bool isRAWMode);
float currentValueOf(const QELTool& tool, bool second, bool isRAWMode);
void setCurrentValueOf(QELTool& tool, bool second, bool isRAWMode, float value);
int positionOf(const QELTool& tool, bool second, bool isRAWMode, float value);

// The filter value a slider at `position` gives its tool: the scale's value there, except
// that the default's own position gives the default itself. Scale steps seldom land on a
// default exactly (a centred -1 ... 1 scale gives -2.2e-8 in its middle), and a slider put
// back on its default must leave the picture and the tool's marks as they were.
float filterValueAt(const QELTool& tool, int position, bool second, bool isRAWMode);
// The tool takes a slider at `position`: its filter value there, and for a two-range
// slider away from the middle the side it stands on.
void storeSliderPosition(QELTool& tool, int position, bool second, bool isRAWMode);

// Whether a slider at `position` leaves its tool at another value than the default: the
// position's filter value against the default (GRAIN's second slider against its own).
bool IsToolNonDefault(const QELTool& tool, int position, bool second, bool isRAWMode);

// The tool button's "changed" mark: a one-slider tool away from its default, a
// second-slider tool with either value away from its own default.
bool toolDiffersFromDefault(const QELTool& tool, bool isRAWMode);

}  // namespace orvane
