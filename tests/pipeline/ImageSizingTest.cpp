/*
 * Pins the arithmetic that sizes pictures, first for memory (a pixel budget from system version
 * and memory size) and then for the viewports of phones and tablets. Most expected sizes are whole
 * pixels left after fractions are dropped, so some sit a pixel or two below exact arithmetic. The
 * viewport functions write their results into a PipelineStateManager, which one test carries from
 * the phone case to the tablet case. Overrides made through environment variables are unset again,
 * because they outlive a test.
 */
#include <gtest/gtest.h>

#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"

using namespace orvane;

namespace {
constexpr std::uint64_t GB = 1'000'000'000ULL;
}

TEST(ImageSizing, PixelBudgetByVersionAndMemory) {
  struct Case {
    const char* version;
    double gigabytes;
    std::optional<double> budget;
  };
  // Memory is rounded to whole gigabytes before the lookup: 3.7 counts as 4 and gets 40e6, 2.49
  // counts as 2 and gets 35e6. 4.5 becomes 5, which has no budget; rounding half to even would
  // give 4 and a budget.
  const Case cases[] = {
      {"13.7", 4, std::nullopt}, {"14.0", 2, 35e6},          {"14.8", 3, 35e6},         {"14.8", 4, 40e6},
      {"14.8", 6, 40e6},         {"14.8", 8, 40e6},          {"14.8", 5, std::nullopt}, {"14.8", 1, std::nullopt},
      {"15.0", 3, 35e6},         {"17.0", 4, 40e6},          {"15.0", 6, std::nullopt}, {"16.1", 8, std::nullopt},
      {"15.0", 3.7, 40e6},       {"15.0", 2.49, 35e6},       {"15.0", 4.5, std::nullopt},  // rounded half away
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixelBudget(c.version, std::uint64_t(c.gigabytes * GB)), c.budget) << c.version << " " << c.gigabytes;
}

TEST(ImageSizing, ProportionalSizesAndRedrawing) {
  // The scale is the square root of 40 / 48, about 0.9129, giving 7302.97 x 5477.2. Dropping the
  // fractions keeps the product under the budget.
  const img::Size capped = ImageProcessingManager::getNewSize({8000, 6000}, 40'000'000);
  EXPECT_EQ(capped, (img::Size{7302, 5477}));
  EXPECT_EQ(ImageProcessingManager::redrawSize({8000, 6000}, capped), (img::Size{7302, 5477}));
  const img::Bitmap small = img::Bitmap::make(80, 60, img::PixelFormat::RGBA8);
  const img::Bitmap redrawn = ImageProcessingManager::imageWithImageScaledToSize(small, {40, 30});
  EXPECT_EQ(redrawn.width(), 40);
  EXPECT_EQ(redrawn.height(), 30);
  // A target of other proportions is filled.
  const img::Bitmap filled = ImageProcessingManager::imageWithImageScaledToSize(small, {40, 40});
  // The larger ratio wins, 40 / 60 over 40 / 80: 80 x 2 / 3 = 53.3, cut to 53.
  EXPECT_EQ(filled.width(), 53);
  EXPECT_EQ(filled.height(), 40);
}

TEST(ImageSizing, MemoryCapFollowsTheDevice) {
  setenv("ORVANE_SYSTEM_VERSION", "15.0", 1);
  setenv("ORVANE_DEVICE_MEMORY", std::to_string(4 * GB).c_str(), 1);
  const img::Bitmap twelve = img::Bitmap::make(4000, 3000, img::PixelFormat::RGBA8);
  const img::Bitmap kept = sharedImageProcessingManager().checkMaxSize(twelve);
  EXPECT_EQ(kept.data(), twelve.data()) << "12 MP is never reduced";
  const img::Bitmap empty = sharedImageProcessingManager().checkMaxSize(img::Bitmap());
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(sharedImageProcessingManager().getPhysicalMemoryValue(), 4 * GB);
  unsetenv("ORVANE_SYSTEM_VERSION");
  unsetenv("ORVANE_DEVICE_MEMORY");
  EXPECT_GT(sharedImageProcessingManager().getPhysicalMemoryValue(), 0u) << "read from the machine";
}

TEST(ImageSizing, AspectFitKeepsTheSinglePrecisionSteps) {
  struct Case {
    img::Size size, target, expected;
  };
  const Case cases[] = {
      {{4000, 3000}, {1170, 1560}, {1169, 876}},
      {{3000, 4000}, {1170, 1560}, {1169, 1559}},
      {{1000, 1000}, {1170, 1560}, {1169, 1169}},  // 1000 · float(1.17) is a hair under 1170
      {{600, 400}, {1170, 1560}, {1170, 780}},
      {{4000, 3000}, {0, 1560}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageProcessingManager::aspectFit(c.size, c.target), c.expected) << c.size.width << "x" << c.size.height;
    EXPECT_EQ(ImageProcessingManager::imageWithRectScaledToSizeFixed({0, 0, c.size.width, c.size.height}, c.target),
              c.expected);
  }
  // The longer side gives the ratio: 4000 / 1169 = 3.4217, where the shorter side would give 3000
  // / 876 = 3.4247. The tolerance tells the two apart.
  EXPECT_NEAR(HelperManager::GetHiResToViewportScale({4000, 3000}, {1169, 876}), 3.4217f, 1e-4);
  EXPECT_NEAR(HelperManager::GetHiResToViewportScale({3000, 4000}, {1169, 1559}), 2.5658f, 1e-4);
  EXPECT_FLOAT_EQ(HelperManager::GetHiResToViewportScale({4000, 3000}, {4000, 3000}), 1.0f);
}

TEST(ImageSizing, PhoneAndTabletViewports) {
  PipelineStateManager state;
  const device::Screen phone{390, 844, 3, 3, device::Idiom::Phone};
  const img::Bitmap source = img::Bitmap::make(400, 300, img::PixelFormat::RGBA8);
  preparePhoneViewport(state, source, phone, 5);
  EXPECT_EQ(state.viewportSize, (img::Size{1170, 1560}));
  // This scale runs from source to viewport and uses the full 1170, not the fitted 1169.
  EXPECT_DOUBLE_EQ(state.hiresToViewPortScale, 1170.0 / 400);
  EXPECT_EQ(state.newSizeToScaleToForViewport, (img::Size{1169, 876}));
  // Redrawing divides by a single-precision ratio as well: one more pixel short.
  EXPECT_EQ(state.unprocessedImage.width(), 1168);
  EXPECT_EQ(state.unprocessedImage.height(), 876);

  // A downsampled large phone below 12.0 sizes with the nominal scale.
  setenv("ORVANE_SYSTEM_VERSION", "11.4", 1);
  EXPECT_FLOAT_EQ(viewportScreenScale({414, 736, 3, 2.608, device::Idiom::Phone}, 2), 3.0f);
  unsetenv("ORVANE_SYSTEM_VERSION");
  EXPECT_FLOAT_EQ(viewportScreenScale({414, 736, 3, 2.608, device::Idiom::Phone}, 2), 2.608f);

  state.unprocessedImageLarge = img::Bitmap::make(300, 400, img::PixelFormat::RGBA8);
  const device::Screen tablet{768, 1024, 2, 2, device::Idiom::Tablet};
  // A container without width is refused and the switch stays as it was, so this check has to
  // precede the successful call.
  EXPECT_FALSE(prepareTabletViewport(state, {0, 500}, tablet, 4));
  EXPECT_FALSE(state.viewPortSizeChangedDustSwitch);
  ASSERT_TRUE(prepareTabletViewport(state, {600, 500}, tablet, 4));
  EXPECT_EQ(state.viewportSize, (img::Size{1200, 1000}));
  EXPECT_TRUE(state.viewPortSizeChangedDustSwitch);
  EXPECT_EQ(state.newSizeToScaleToForViewport, (img::Size{749, 1000}));
  // Here the fitted width, 749, is divided by the source's width, unlike in the phone case.
  EXPECT_DOUBLE_EQ(state.hiresToViewPortScale, 749.0 / 300);
  EXPECT_EQ(state.unprocessedImage.height(), 999);
}
