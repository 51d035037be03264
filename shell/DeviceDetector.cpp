/*
 * The first size query reads the main screen; width, height and both sides derive from that one
 * reading, so they agree.
 */
#include "shell/DeviceDetector.h"

#include <algorithm>

namespace orvane {

DeviceDetector::Size DeviceDetector::screenSize() {
  if (!size_) {
    const device::Screen screen = device::mainScreen();
    size_ = Size{screen.widthPoints, screen.heightPoints};
  }
  return *size_;
}

double DeviceDetector::shorterSide() { return std::min(screenWidth(), screenHeight()); }
double DeviceDetector::longerSide() { return std::max(screenWidth(), screenHeight()); }

}  // namespace orvane
