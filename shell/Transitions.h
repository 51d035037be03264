#pragma once
// The custom screen transitions: which motion each segue presents and dismisses its page
// with, and for how long.
#include <string>

namespace orvane {

enum class Motion {
  None,
  SlideUpFromBottom,   // enters from one height below
  SlideInFromRight,    // enters from one width to the right
  SlideOutToRight,     // leaves by its own width to the right
  CrossDissolve,       // fades
  RevealFromLeft,      // leaves by its own width to the right, easing in and out, uncovering the page below
};

struct Transition {
  Motion motion = Motion::None;
  double seconds = 0;
};

struct SegueTransitions {
  std::string segueClass;
  Transition present, dismiss;
};

// "pickerScreenSegue" (PushFromBottomSlideSegue), "settingsScreenSegue" (PushSlideSegue),
// "editorScreenSegue" (PushSlideSegueEditor); any other identifier is a
// PushNoAnimationSegue, a cross-dissolve. "aboutScreenSegue" slides in from the right
// and is closed by a reveal.
SegueTransitions transitionsForSegue(const std::string& identifier);

}  // namespace orvane
