/*
 * Works out the state of the tabs and sliders from the chosen panel and two facts about the edit,
 * without touching a view. Switches that a panel does not set keep their false default.
 */
#include "editor/EditorPanels.h"

namespace orvane {

PanelLayout panelLayout(EditorPanel panel, bool filmApplied, bool toolUsesSecondSlider) {
  PanelLayout layout;
  layout.shown = panel;
  layout.filmIndicatorVisible = filmApplied;
  switch (panel) {
    case EditorPanel::Films:
      layout.filmsTabSelected = true;
      layout.filmIndicatorSelected = filmApplied;
      break;
    case EditorPanel::Adjustments:
      layout.toolIndicatorSelected = true;
      layout.secondSliderVisible = toolUsesSecondSlider;
      layout.tapHighlightedTool = true;
      break;
    case EditorPanel::MyEdits:
      layout.secondSliderVisible = toolUsesSecondSlider;
      layout.tapHighlightedTool = true;
      break;
    case EditorPanel::Share:
      break;
  }
  return layout;
}

// The comparison is exact: at an alpha of 0.9 the controls are not fully shown and no question is
// asked.
bool needsDiscardGuard(NavigationButton button, double editConfirmationAlpha) {
  return button != NavigationButton::MyEdits && editConfirmationAlpha == 1.0;
}

}  // namespace orvane
