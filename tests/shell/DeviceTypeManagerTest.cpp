/*
 * Checks how DeviceTypeManager turns screen sizes into type numbers from 0 to 6, by GetDeviceType
 * and by GetDeviceTypeForViewPort. A size that is not known gives the type found before it, so the
 * order of the calls in each test matters.
 */
#include <gtest/gtest.h>

#include "shell/DeviceTypeManager.h"

using orvane::DeviceTypeManager;

namespace {
// Both scales default to 2, so a case that leaves them out has a native scale equal to the nominal
// one.
device::Screen screen(double w, double h, double scale = 2, double native = 2) {
  return {w, h, scale, native, device::Idiom::Phone};
}
}  // namespace

TEST(DeviceTypeManager, TypesByScreenSizeKeepingTheLastForUnknownSizes) {
  DeviceTypeManager manager;
  EXPECT_EQ(manager.GetDeviceType(screen(1000, 700)), 0) << "0 before any known size";
  struct Case {
    double w, h;
    int type;
  };
  const Case cases[] = {{320, 568, 0}, {375, 667, 1}, {414, 736, 2}, {384, 512, 3}, {768, 1024, 4}, {375, 812, 5},
                        {390, 844, 5}, {393, 852, 5}, {414, 896, 6}, {428, 926, 6}, {430, 932, 6}};
  for (const Case& c : cases) EXPECT_EQ(manager.GetDeviceType(screen(c.w, c.h)), c.type) << c.w << "x" << c.h;
  EXPECT_EQ(manager.GetDeviceType(screen(1440, 900)), 6) << "unknown sizes keep the last type";
  // The size is recorded even when it is unknown.
  EXPECT_EQ(manager.widthOfScreen, 1440);
  EXPECT_EQ(manager.heightOfScreen, 900);
}

TEST(DeviceTypeManager, ViewportTypesTellDownsampledDisplays) {
  DeviceTypeManager manager;
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(375, 667, 2, 2)), 1);
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(414, 736, 3, 2.608)), 2);
  // The same 375x667 gave type 1 at scale 2; here the native 2.88 is below the nominal 3.
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(375, 667, 3, 2.88)), 2) << "display zoom on a large phone";
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(320, 568)), 0);
  // The 0 comes from the 320x568 call just before.
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(375, 667, 2, 3)), 0) << "native above nominal: keeps the last";
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(375, 812)), 5);
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(390, 844)), 5) << "not a viewport size: keeps the last";
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(414, 896)), 6);
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(384, 512)), 3);
  EXPECT_EQ(manager.GetDeviceTypeForViewPort(screen(768, 1024)), 4);
  EXPECT_EQ(manager.GetDeviceType(screen(1, 1)), 4) << "the last type is shared";
}
