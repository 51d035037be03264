#pragma once
// The screen's size for the photo picker: taken once, then kept.
#include <optional>
#include <utility>

#include "platform/device/DeviceFacts.h"

namespace orvane {

class DeviceDetector {
 public:
  struct Size {
    double width = 0, height = 0;
  };

  // `bottomSafeAreaInset`: the key window's bottom inset (0 on the desktop).
  explicit DeviceDetector(double bottomSafeAreaInset = 0) : bottomInset_(bottomSafeAreaInset) {}

  Size screenSize();
  double screenWidth() { return screenSize().width; }
  double screenHeight() { return screenSize().height; }
  double shorterSide();
  double longerSide();
  std::pair<double, double> widthHeight() { return {screenWidth(), screenHeight()}; }
  bool hasNoHomeButton() const { return bottomInset_ > 0; }

 private:
  std::optional<Size> size_;
  double bottomInset_;
};

}  // namespace orvane
