/*
 * Looks up a segue's class and its two motions by exact, case-sensitive identifier; every motion
 * lasts the same 0.3 seconds.
 */
#include "shell/Transitions.h"

namespace orvane {

SegueTransitions transitionsForSegue(const std::string& identifier) {
  constexpr double slide = 0.3;
  // Not a mirrored pair: the page rises from the bottom but leaves to the right.
  if (identifier == "pickerScreenSegue")
    return {"PushFromBottomSlideSegue", {Motion::SlideUpFromBottom, slide}, {Motion::SlideOutToRight, slide}};
  if (identifier == "settingsScreenSegue")
    return {"PushSlideSegue", {Motion::SlideInFromRight, slide}, {Motion::SlideOutToRight, slide}};
  if (identifier == "editorScreenSegue")
    return {"PushSlideSegueEditor", {Motion::SlideInFromRight, slide}, {Motion::SlideOutToRight, slide}};
  if (identifier == "aboutScreenSegue")
    return {"PushSlideSegue", {Motion::SlideInFromRight, slide}, {Motion::RevealFromLeft, slide}};
  // Also taken by an empty or misspelt identifier, which therefore raises no error.
  return {"PushNoAnimationSegue", {Motion::CrossDissolve, slide}, {Motion::CrossDissolve, slide}};
}

}  // namespace orvane
