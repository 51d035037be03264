#include "shell/DeviceTypeManager.h"

#include <mutex>

namespace orvane {
namespace {

bool is(const device::Screen& s, double w, double h) { return s.widthPoints == w && s.heightPoints == h; }

}  // namespace

void DeviceTypeManager::remember(const device::Screen& screen) {
  widthOfScreen = screen.widthPoints;
  heightOfScreen = screen.heightPoints;
}

int DeviceTypeManager::GetDeviceType(const device::Screen& s) {
  remember(s);
  struct Row {
    double w, h;
    int type;
  };
  static constexpr Row table[] = {
      {320, 568, 0}, {375, 667, 1}, {414, 736, 2}, {384, 512, 3}, {768, 1024, 4},
      {375, 812, 5}, {390, 844, 5}, {393, 852, 5}, {414, 896, 6}, {428, 926, 6}, {430, 932, 6},
  };
  for (const Row& row : table)
    if (is(s, row.w, row.h)) return lastType_ = row.type;
  return lastType_;
}

int DeviceTypeManager::GetDeviceTypeForViewPort(const device::Screen& s) {
  remember(s);
  const bool downsampled = s.nativeScale < s.scale;
  if (is(s, 320, 568)) return lastType_ = 0;
  if (is(s, 375, 667) && s.nativeScale == s.scale) return lastType_ = 1;
  // The large phones draw at a higher scale than their panel and downsample; a
  // standard-size phone in display zoom reports the smaller size the same way.
  if ((is(s, 414, 736) || is(s, 375, 667)) && downsampled) return lastType_ = 2;
  if (is(s, 375, 812)) return lastType_ = 5;
  if (is(s, 414, 896)) return lastType_ = 6;
  if (is(s, 384, 512)) return lastType_ = 3;
  if (is(s, 768, 1024)) return lastType_ = 4;
  return lastType_;
}

DeviceTypeManager& sharedDeviceTypeManager() {
  static DeviceTypeManager manager;
  return manager;
}

}  // namespace orvane
