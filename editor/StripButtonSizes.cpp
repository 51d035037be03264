/*
 * Looks up fixed button measures by device class, with one table for film buttons and one for tool
 * buttons.
 */
#include "editor/StripButtonSizes.h"

namespace orvane {

StripButtonSize filmButtonSize(int deviceType, bool responsive) {
  // Tested first, so deviceType has no effect on responsive strips.
  if (responsive) return {99, 112, 11, 10};
  switch (deviceType) {
    case 0: return {99, 100, 11, 10, true};
    case 1:
    case 5:
    case 6: return {99, 112, 12, 10};
    case 2: return {99, 112, 13, 10};
    default: return {99, 112, 11, 10};
  }
}

StripButtonSize toolButtonSize(int deviceType, bool responsive) {
  if (responsive) return {99, 112, 11, 80};
  switch (deviceType) {
    case 0: return {99, 100, 11, 70, true};
    case 1:
    case 5:
    // These classes alone get buttons 95 wide.
    case 6: return {95, 112, 12, 80};
    case 2: return {99, 112, 13, 80};
    default: return {99, 112, 11, 80};
  }
}

}  // namespace orvane
