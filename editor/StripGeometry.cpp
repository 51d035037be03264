/*
 * Turns a touch into a button number and a half of the strip, then into a clamped scroll offset,
 * keeping no state between calls.
 */
#include "editor/StripGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane {

StripTouch touchTest(double x, double offset, double frameWidth, int buttonWidth) {
  StripTouch touch;
  touch.buttonIndex = buttonWidth > 0 ? int(std::floor((x + offset) / buttonWidth)) + 1 : 0;
  touch.isRightSideTouched = x > frameWidth / 2;
  touch.shouldScroll = true;
  return touch;
}

double scrollFeedOffset(const StripTouch& touch, double offset, double frameWidth, double contentWidth,
                        int buttonWidth) {
  // Button 5, 80 wide, in a 320 frame: 400 - 160 - 40 = 200, which puts its middle (360) at the
  // frame's middle.
  double target;
  if (touch.isRightSideTouched && contentWidth - (offset + frameWidth) <= buttonWidth)
    target = contentWidth - frameWidth;
  else if (!touch.isRightSideTouched && offset <= buttonWidth)
    target = 0;
  else
    target = touch.buttonIndex * double(buttonWidth) - frameWidth / 2 - double(buttonWidth / 2);
  // The inner max matters for content narrower than the frame: std::clamp needs an upper bound not
  // below the lower.
  return std::clamp(target, 0.0, std::max(0.0, contentWidth - frameWidth));
}

}  // namespace orvane
