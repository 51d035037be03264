#pragma once
// Where a touch falls on a horizontal strip of equal buttons and where the strip scrolls
// after it: the films, the saved edits and the export destinations all move the same
// way. Positions are in points; the strip's content is count x buttonWidth wide.
namespace orvane {

// The last touch: the button under it counted from 1, whether it fell on the right half
// of the strip, and whether any touch has happened since the strip was built.
struct StripTouch {
  int buttonIndex = 0;
  bool isRightSideTouched = false;
  bool shouldScroll = false;
};

// The touch test at `x` (in the strip's frame) with the content scrolled by `offset`.
StripTouch touchTest(double x, double offset, double frameWidth, int buttonWidth);

// The scroll towards the middle after `touch`: to the end when the right half was
// touched and at most one button of content is left to the right, to the start when the
// left half was touched within one button of the start, otherwise the offset that
// centres the touched button. The result is kept between 0 and the last offset that
// still fills the frame, so a strip that fits its frame stays at 0.
double scrollFeedOffset(const StripTouch& touch, double offset, double frameWidth, double contentWidth,
                        int buttonWidth);

}  // namespace orvane
