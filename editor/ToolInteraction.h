#pragma once
// What the editor does with the tool strip and its sliders: selecting a tool (the dust
// and date-stamp layouts, one or two sliders set up from the tool's values), moving a
// slider (held at the default for half a second after a reset), releasing it (a
// two-sided slider let go within 5 positions of its default snaps to it), resetting it,
// the dust re-roll, the date-stamp switch, and the "changed" marks. Slider positions
// are whole scale values; the tools hold filter values (pipeline/ToolValueScales.h).
//
// The widgets show what the answers say and send the slider values on to the screen's
// render entry points; re-rolls and the switch ask for their render through Hooks.
#include <functional>
#include <optional>
#include <string>

#include "editor/EditorSession.h"
#include "editor/QELToolScrollView.h"
#include "editor/ResetGuard.h"
#include "editor/ToolSliderSetup.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

class ToolInteraction {
 public:
  struct Hooks {
    std::function<void()> render;       // one render of the changed look
    std::function<void()> lookChanged;  // the look changed: a saved edit being shown is no longer it
  };

  ToolInteraction(EditorSession& session, QELToolScrollView& strip, prefs::PreferencesStore* store, Hooks hooks,
                  std::function<ResetGuard::Clock::time_point()> now = ResetGuard::Clock::now);

  // The session's tools are loaded: the strip is built, in RAW names for a RAW photo.
  void sessionOpened();

  struct ToolSelection {
    std::string toolName;       // as the strip shows it
    std::string recordName;     // the record's toolName, which the render entry points take
    bool diceVisible = false;   // the dust re-roll
    bool dateStampPanel = false;  // the switch instead of the sliders
    bool secondSliderVisible = false;
    ToolSliderSetup first;
    std::optional<ToolSliderSetup> second;
    std::optional<bool> dateStampSwitch;  // for DATE STAMP: its value is exactly 1 or 0
  };
  // A tap on tool button `index`; nothing for an index that is no button.
  std::optional<ToolSelection> toolClicked(int index);
  // The selected tool's sliders as the values stand now; nothing before the first tap.
  std::optional<ToolSelection> restoreToolValue() const;
  bool dustLayoutActive() const { return dustLayoutActive_; }

  struct SliderChange {
    bool accepted = false;  // false: no tool is selected, nothing was stored
    int position = 0;       // where the slider stands now
    std::string valueLabel;
  };
  // The slider moved to `position`: within half a second of a reset a move away from the
  // default is taken back to it; the tool takes the value.
  SliderChange toolValueChanged(bool second, int position);
  // The slider was let go at `position`; `snap` (a release of the mouse) lets a two-sided
  // slider within 5 positions of its default jump to it.
  SliderChange touchUp(bool second, int position, bool snap);
  // The value label shown when a slider is touched.
  static std::string valueLabel(int position);

  // A double-click on a slider: the guard starts and the slider's value goes back to
  // its default; the new setup of that slider (nothing when no tool is selected, or for
  // the second slider of a one-slider tool).
  std::optional<ToolSliderSetup> restoreToolValueToDefault(bool second);

  // The dice: a new dust texture, and DUST at its maximum when it was at its default. The
  // first slider's new setup when the shown tool changed with it.
  std::optional<ToolSliderSetup> diceButtonTouchUp();

  // The date-stamp switch.
  void timestampSwitchChanged(bool on);

  // The buttons' "changed" marks, and the tool indicator beside the adjustments tab.
  void UpdateToolValueChangeIndicator();
  bool toolIndicatorVisible() const;
  const ResetGuard& resetGuard() const { return guard_; }

 private:
  QELTool* selected() const { return strip_.selectedTool(); }
  bool rawMode() const { return session_.isRawMode(); }
  void changed();

  EditorSession& session_;
  QELToolScrollView& strip_;
  prefs::PreferencesStore* store_;
  Hooks hooks_;
  ResetGuard guard_;
  bool dustLayoutActive_ = false;
};

}  // namespace orvane
