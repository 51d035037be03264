/*
 * Derives the layout from the window's width alone and builds the screen description from that
 * same choice, so that layout and idiom agree.
 */
#include "shell/WindowLayout.h"

namespace orvane {

LayoutKind layoutForWidth(double widthPoints) {
  // A width of exactly 700 is already Tablet.
  return widthPoints < kCompactWidthLimit ? LayoutKind::Phone : LayoutKind::Tablet;
}

device::Screen screenForWindow(double widthPoints, double heightPoints, double devicePixelRatio) {
  device::Screen screen;
  screen.widthPoints = widthPoints;
  screen.heightPoints = heightPoints;
  screen.scale = devicePixelRatio;
  screen.nativeScale = devicePixelRatio;
  screen.idiom = layoutForWidth(widthPoints) == LayoutKind::Phone ? device::Idiom::Phone : device::Idiom::Tablet;
  return screen;
}

}  // namespace orvane
