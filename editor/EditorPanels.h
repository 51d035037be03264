#pragma once
// The editor's bottom panels behind the four tab buttons, what each tab selects, and the
// guard that asks before leaving an edit that is being previewed.
namespace orvane {

enum class EditorPanel { Films, Adjustments, MyEdits, Share };
enum class NavigationButton { Films, Adjustments, MyEdits, Share, Close };

struct PanelLayout {
  EditorPanel shown = EditorPanel::Films;
  bool filmsTabSelected = false;
  bool filmIndicatorVisible = false;   // exactly while a film other than the default is applied
  bool filmIndicatorSelected = false;  // only in the films tab
  bool toolIndicatorSelected = false;
  bool secondSliderVisible = false;
  bool tapHighlightedTool = false;     // the sliders show the highlighted tool's values again
};

// `filmApplied`: a film other than the default; `toolUsesSecondSlider`: the highlighted tool has one.
PanelLayout panelLayout(EditorPanel panel, bool filmApplied, bool toolUsesSecondSlider);

// True when pressing `button` must first ask "Discard edits?": an edit is previewed (its
// confirmation controls are fully shown) and the button is not the my-edits tab.
bool needsDiscardGuard(NavigationButton button, double editConfirmationAlpha);

}  // namespace orvane
