#include "editor/FramePlacement.h"

namespace orvane {

FramePlacement placeFrame(int w, int h, int D, int H) {
  // In the drawable's own coordinates (origin bottom-left) the picture is rendered from
  // the bounds origin (x0, -y0): its left edge lands at -x0, its bottom edge at y0.
  const int x0 = w < D ? int(-(D - w) / 2.0) : 0;
  const int y0 = h < H ? int((H - h) / 2.0) : 0;
  const double shift = w == h ? 0.5 : 0.0;
  FramePlacement place;
  place.left = -x0 + shift;
  const double bottom = y0 + shift;
  place.top = H - bottom - h;
  return place;
}

}  // namespace orvane
