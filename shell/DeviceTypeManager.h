#pragma once
// The device classification every screen's layout switches on: a type 0 to 6 from the
// main screen's size in points, and the viewport type that sizes the editing viewport,
// which also tells a downsampled display (native scale below the nominal one).
#include "platform/device/DeviceFacts.h"

namespace orvane {

class DeviceTypeManager {
 public:
  // Classifies `screen`; a size not in the table keeps the last type (0 at first).
  int GetDeviceType(const device::Screen& screen);
  int GetDeviceType() { return GetDeviceType(device::mainScreen()); }
  int GetDeviceTypeForViewPort(const device::Screen& screen);
  int GetDeviceTypeForViewPort() { return GetDeviceTypeForViewPort(device::mainScreen()); }

  double widthOfScreen = 0;
  double heightOfScreen = 0;

 private:
  void remember(const device::Screen& screen);
  int lastType_ = 0;
};

DeviceTypeManager& sharedDeviceTypeManager();

}  // namespace orvane
