/*
 * Turns taps, slider moves, resets and switch changes into writes on the tools and answers with
 * what the widgets should show. The strip says which tool is selected, the session supplies the
 * tools and the RAW mode, and ToolSliderSetup converts between positions and filter values. Slider
 * calls look the selected tool up afresh and answer empty without one, so a tap has to come first.
 * The reset guard links the calls: restoreToolValueToDefault starts it, toolValueChanged obeys it,
 * and an accepted tap or a new session ends it.
 */
#include "editor/ToolInteraction.h"

#include <cstdlib>

#include "catalog/CatalogLookups.h"
#include "editor/DateStampSwitch.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/ToolValueScales.h"

namespace orvane {
namespace {

// Compared with the record's toolName, not with the name the strip shows, which can differ for a
// RAW photo.
constexpr const char* kDateStamp = "DATE STAMP";
constexpr const char* kDust = "DUST";
// A two-sided slider let go this close to its default lands on it.
constexpr int kSnapPositions = 5;

}  // namespace

// The session and the strip are kept by reference, so both must outlive this object.
ToolInteraction::ToolInteraction(EditorSession& session, QELToolScrollView& strip, prefs::PreferencesStore* store,
                                 Hooks hooks, std::function<ResetGuard::Clock::time_point()> now)
    : session_(session), strip_(strip), store_(store), hooks_(std::move(hooks)), guard_(std::move(now)) {}

// The container, RAW mode and cleared name are set before initScrollViewForTools builds the strip
// from them; the marks come last because they are set on the strip's buttons.
void ToolInteraction::sessionOpened() {
  strip_.qelToolContainer = session_.state().qelToolContainer ? &session_.tools() : nullptr;
  strip_.isRAWMode = rawMode();
  strip_.toolName.clear();
  dustLayoutActive_ = false;
  guard_.invalidate();
  strip_.initScrollViewForTools();
  UpdateToolValueChangeIndicator();
}

std::optional<ToolInteraction::ToolSelection> ToolInteraction::toolClicked(int index) {
  // An index that is no button returns before the guard is touched, so a running hold stays in
  // force.
  if (strip_.toolClicked(index).empty()) return std::nullopt;
  // The guard holds the rest of a double-click's drag on the reset slider; another tool's
  // slider is free at once.
  guard_.invalidate();
  auto selection = restoreToolValue();
  if (!selection) return std::nullopt;
  // Dust layout: it changes only when the dust tool is selected or left.
  dustLayoutActive_ = selection->diceVisible;
  // A date-stamp value other than exactly 0 or 1 leaves the optional empty, and the session's
  // switch state then stays as it was.
  if (selection->dateStampSwitch) session_.state().timestampSwitchState = *selection->dateStampSwitch;
  UpdateToolValueChangeIndicator();
  return selection;
}

std::optional<ToolInteraction::ToolSelection> ToolInteraction::restoreToolValue() const {
  const QELTool* tool = selected();
  if (!tool) return std::nullopt;
  const bool raw = rawMode();
  ToolSelection s;
  s.toolName = strip_.toolName;
  s.recordName = tool->toolName;
  s.diceVisible = tool->toolName == kDust;
  s.dateStampPanel = tool->toolName == kDateStamp;
  s.secondSliderVisible = tool->useSecondSlider;
  s.first = toolSliderSetup(*tool, false, raw, currentValueOf(*tool, false, raw));
  if (tool->useSecondSlider) s.second = toolSliderSetup(*tool, true, raw, tool->currentValue2);
  if (s.dateStampPanel) {
    const float value = currentValueOf(*tool, false, raw);
    if (value == 1.0f) s.dateStampSwitch = true;
    if (value == 0.0f) s.dateStampSwitch = false;
  }
  return s;
}

std::string ToolInteraction::valueLabel(int position) { return std::to_string(position); }

// The edit is stored before lookChanged runs, so the hook already finds the new look as the last
// applied edit. A hook that was not supplied is skipped.
void ToolInteraction::changed() {
  UpdateToolValueChangeIndicator();
  session_.ConstructEditAndStoreAsLastAppliedEdit();
  if (hooks_.lookChanged) hooks_.lookChanged();
}

// The position returned can differ from the one passed in, because the guard may replace it;
// callers must place the slider by the answer.
ToolInteraction::SliderChange ToolInteraction::toolValueChanged(bool second, int position) {
  QELTool* tool = selected();
  if (!tool || (second && !tool->useSecondSlider)) return {};
  const bool raw = rawMode();
  // Just after a reset the slider is held at the default.
  if (guard_.isValid() && IsToolNonDefault(*tool, position, second, raw)) {
    position = positionOf(*tool, second, raw, defaultValueOf(*tool, second, raw));
    if (!second) session_.ConstructEditAndStoreAsLastAppliedEdit();
    // A default no position reaches exactly: the slider stands there, nothing is stored.
    if (IsToolNonDefault(*tool, position, second, raw)) return {false, position, valueLabel(position)};
  }
  storeSliderPosition(*tool, position, second, raw);
  changed();
  return {true, position, valueLabel(position)};
}

// With a default of 0 on a two-sided slider, a release at 4 snaps to 0, while one at 6 goes
// through toolValueChanged like any other move.
ToolInteraction::SliderChange ToolInteraction::touchUp(bool second, int position, bool snap) {
  QELTool* tool = selected();
  if (!tool || (second && !tool->useSecondSlider)) return {};
  const bool raw = rawMode();
  const ToolSliderSetup setup = toolSliderSetup(*tool, second, raw, currentValueOf(*tool, second, raw));
  if (snap && setup.twoSided() && position != setup.defaultPosition &&
      std::abs(position - setup.defaultPosition) <= kSnapPositions) {
    // jumpToMiddle: the slider lands on its default and so does the value.
    position = setup.defaultPosition;
    // Writes the default itself rather than converting the position back, so no rounding marks the
    // tool as changed.
    setCurrentValueOf(*tool, second, raw, defaultValueOf(*tool, second, raw));
    changed();
  } else {
    const SliderChange moved = toolValueChanged(second, position);
    // The guard may have held the move at the default, so the answer uses that position, not the
    // released one.
    position = moved.position;
  }
  UpdateToolValueChangeIndicator();
  return {true, position, valueLabel(position)};
}

std::optional<ToolSliderSetup> ToolInteraction::restoreToolValueToDefault(bool second) {
  QELTool* tool = selected();
  if (!tool) return std::nullopt;
  // Started here so that moves still arriving from the double-click's drag are held by
  // toolValueChanged instead of undoing the reset.
  guard_.start();
  const bool raw = rawMode();
  const float neutral = defaultValueOf(*tool, second, raw);
  setCurrentValueOf(*tool, second, raw, neutral);
  std::optional<ToolSliderSetup> setup;
  if (!second || tool->useSecondSlider) setup = toolSliderSetup(*tool, second, raw, neutral);
  changed();
  return setup;
}

// Works on DUST whichever tool is selected. No slider value is sent along with a re-roll, so the
// render is requested here.
std::optional<ToolSliderSetup> ToolInteraction::diceButtonTouchUp() {
  PipelineStateManager& state = session_.state();
  state.dustTextureName = sharedImageProcessingManager().GetRandomDustTextureName();
  state.dustTextureNameChanged = true;
  std::optional<ToolSliderSetup> setup;
  const bool raw = rawMode();
  if (QELTool* dust = toolNamed(&session_.tools(), kDust)) {
    // Exact float equality works here because filterValueAt returns the stored default itself at
    // the default's position.
    if (currentValueOf(*dust, false, raw) == defaultValueOf(*dust, false, raw)) {
      // At its default the new texture would not show: DUST goes to its maximum.
      setCurrentValueOf(*dust, false, raw, raw ? dust->rawMaxValue : dust->maxValue);
      // With another tool selected the visible slider is not DUST's, so the answer stays empty
      // although DUST's value changed.
      if (selected() == dust) setup = toolSliderSetup(*dust, false, raw, currentValueOf(*dust, false, raw));
    }
  }
  UpdateToolValueChangeIndicator();
  if (hooks_.render) hooks_.render();
  session_.ConstructEditAndStoreAsLastAppliedEdit();
  if (hooks_.lookChanged) hooks_.lookChanged();
  return setup;
}

void ToolInteraction::timestampSwitchChanged(bool on) {
  // The orvane:: qualifier is required: without it the name finds this one-argument member instead
  // of the free function.
  orvane::timestampSwitchChanged(session_, store_, on);
  UpdateToolValueChangeIndicator();
  if (hooks_.render) hooks_.render();
  if (hooks_.lookChanged) hooks_.lookChanged();
}

void ToolInteraction::UpdateToolValueChangeIndicator() {
  const bool raw = rawMode();
  for (QELToolButton& b : strip_.buttons()) {
    const QELTool* tool = strip_.toolOf(b);
    if (!tool || tool->toolName == kDateStamp) continue;  // the date stamp keeps its mark
    b.changed = toolDiffersFromDefault(*tool, raw);
  }
}

bool ToolInteraction::toolIndicatorVisible() const {
  // The null test guards the dereference: a state with no container shows no indicator.
  const PipelineStateManager& state = session_.state();
  return state.qelToolContainer && HelperManager::isToolApplied(state, *state.qelToolContainer);
}

}  // namespace orvane
