#pragma once
// Where a rendered picture sits in a render view's drawable: centred, each offset cut to
// a whole pixel, and a square picture moved half a pixel further right and up (so that
// its edges fall on the same pixel boundaries as the drawable's centre line). A picture
// at least as wide (tall) as the drawable starts at its left (bottom) edge.
namespace orvane {

struct FramePlacement {
  double left = 0;  // the picture's top-left corner in drawable pixels, y downwards
  double top = 0;
};

FramePlacement placeFrame(int pictureWidth, int pictureHeight, int drawableWidth, int drawableHeight);

}  // namespace orvane
