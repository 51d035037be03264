// Zoom and pan of the preview, driven as the screen drives them, on views that only keep
// their transform: the visible region and its inverse, the limit and the pull-back, the
// corrections after a pinch, the pan bounds, the redraw timer and the full-resolution
// region. The view is a phone's: 390 x 520 points at scale 3 over a 4000 x 3000 photo
// fitted to 1169 x 876 pixels (r = 0.29225).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pipeline/CropGeometry.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/NotificationCenter.h"

using namespace orvane;

namespace {

struct Views final : ZoomViews {
  ZoomView view{{}, {390, 520}, {1170, 1560}, 3};
  bool zoomHidden = false;
  int animations = 0;
  ZoomView mainView() const override { return view; }
  void setMainTransform(const img::AffineTransform& t) override { view.transform = t; }
  void animateMainTransform(const img::AffineTransform& t, std::function<void()> completion) override {
    ++animations;
    view.transform = t;
    if (completion) completion();
  }
  void setZoomViewHidden(bool hidden) override { zoomHidden = hidden; }
};

// Counts a notification while it lives.
struct Heard {
  int count = 0;
  dispatch::NotificationCenter::Token token;
  explicit Heard(const char* name)
      : token(dispatch::NotificationCenter::defaultCenter().addObserver(name, [this](const dispatch::Notification&) { ++count; })) {}
  ~Heard() { dispatch::NotificationCenter::defaultCenter().removeObserver(token); }
};

struct ZoomTest : testing::Test {
  PipelineStateManager state;
  Views views;
  ImageProcessingManager& manager = sharedImageProcessingManager();
  img::Size hiRes;
  double r = 0;

  void SetUp() override {
    state.unprocessedImageLarge = img::Bitmap::make(4000, 3000, img::PixelFormat::RGBA8);
    state.viewportSize = {1170, 1560};
    manager.resetPinchToZoomState(state);
    hiRes = manager.CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(state);
    r = state.hiresToViewPortScale;
  }
  void TearDown() override { manager.stopTimer(state); }

  void pinch(double scale) {
    manager.handlePinchInner(GesturePhase::Changed, scale, views, state, hiRes, r, state.viewportSize);
    manager.handlePinchInner(GesturePhase::Ended, scale, views, state, hiRes, r, state.viewportSize);
  }
  void pan(double x, double y, GesturePhase phase = GesturePhase::Ended) {
    manager.handlePanInner(phase, {x, y}, views, state, hiRes, r);
  }
  img::Rect region() const {
    return ImageProcessingManager::GetCropRectForMtkViewZoomAndOffset(views.view, hiRes, r, state.mtkViewPinchMem);
  }
};

}  // namespace

TEST_F(ZoomTest, TheVisibleRegionAndItsInverse) {
  EXPECT_EQ(hiRes, (img::Size{4000, 3000}));
  EXPECT_EQ(state.newSizeToScaleToForViewport, (img::Size{1169, 876}));
  EXPECT_DOUBLE_EQ(r, 1169.0 / 4000);
  // Zoom 2, the view moved by (10, -20) points.
  views.view.transform = zoomTransform(2, 5, -10);
  const img::Point focus = ImageProcessingManager::calculateFocusPointWithScale(2, r, 10, -20, views.view, hiRes);
  EXPECT_NEAR(focus.x, 2000 - 615 / 0.5845, 1e-9);
  EXPECT_NEAR(focus.y, 1500 - 720 / 0.5845, 1e-9);
  const img::Point back = ImageProcessingManager::calculateOffsetFromFocusPoint(focus, 2, r, views.view, hiRes);
  EXPECT_NEAR(back.x, 10, 1e-9);
  EXPECT_NEAR(back.y, -20, 1e-9);
  const img::Rect visible = ImageProcessingManager::GetCropRectForMtkViewZoomAndOffset(views.view, hiRes, r, 2);
  EXPECT_NEAR(visible.width, 1170 / 0.5845, 1e-9);
  EXPECT_NEAR(visible.height, 1560 / 0.5845, 1e-9);
  // Kept on whole pixels.
  state.mtkViewPinchMem = 2;
  const img::Rect kept = manager.GetHiResForMtkViewZoomAndOffset(state, views.view, hiRes, r);
  EXPECT_EQ(kept, (img::Rect{948, 268, 2002, 2669}));
  EXPECT_EQ(state.pinch2ZoomCropRect, kept);
}

TEST_F(ZoomTest, TheLimitAndThePullBack) {
  // Ratio 2.5 at view scale 5 (r = 0.5): pulled back to 5 x 2 / 2.5 = 4.
  ZoomView view = views.view;
  view.transform = zoomTransform(5, 0, 0);
  const ZoomLimit limit = ImageProcessingManager::DoesZoomExceedMaxLimit(view, {2340, 3120}, 0.5, {1170, 1560}, 5);
  EXPECT_TRUE(limit.exceeds);
  EXPECT_DOUBLE_EQ(limit.viewportToImageRatio, 2.5);
  EXPECT_DOUBLE_EQ(limit.largestAllowedZoom, 4);

  // A pinch to 8 on the phone's photo (ratio about 2.34) comes back to the largest zoom
  // that shows a photo pixel on at most two viewport pixels, and stays inside.
  pinch(8);
  EXPECT_TRUE(state.isPinch2ZoomEnabled);
  EXPECT_LT(state.mtkViewPinchMem, 8);
  EXPECT_NEAR(state.mtkViewPinchMem * r, 2, 0.01);
  EXPECT_FALSE(ImageProcessingManager::DoesZoomExceedMaxLimit(views.view, hiRes, r, state.viewportSize,
                                                              state.mtkViewPinchMem).exceeds);
  EXPECT_TRUE(views.zoomHidden);
  EXPECT_EQ(views.view.transform.a, state.mtkViewPinchMem);
  // Pinching further in changes nothing.
  const double most = state.mtkViewPinchMem;
  for (int i = 0; i < 5; ++i) pinch(1.7);
  EXPECT_NEAR(state.mtkViewPinchMem, most, 0.01);
}

TEST_F(ZoomTest, APinchBelowOneGoesBackAndAPinchAboveStarts) {
  Heard started(kPinchZoomStarted), finished(kPinchZoomFinished);
  pinch(0.8);
  EXPECT_EQ(finished.count, 1);
  EXPECT_FALSE(state.isPinch2ZoomEnabled);
  EXPECT_EQ(state.mtkViewPinchMem, 1);
  EXPECT_TRUE(views.view.transform.isIdentity()) << "animated back to the whole photo";
  EXPECT_TRUE(views.zoomHidden);
  pinch(1.5);
  EXPECT_EQ(started.count, 1);
  EXPECT_TRUE(state.isPinch2ZoomEnabled);
  EXPECT_EQ(state.mtkViewPinchMem, 1.5);
  EXPECT_EQ(state.mtkViewPinchCurrentGestureSession, 1);
  EXPECT_EQ(state.pinch2ZoomCropRect, manager.GetHiResForMtkViewZoomAndOffset(state, views.view, hiRes, r));
}

TEST_F(ZoomTest, APinchThatLeavesThePhotoIsBroughtBack) {
  // Panned 200 points right, then zoomed to 3: the region would start left of the photo.
  state.mtkViewPanXMem = 200;
  pinch(3);
  const img::Rect shown = region();
  EXPECT_NEAR(shown.x, 0, 1e-9) << "moved to the photo's left edge";
  EXPECT_NEAR(state.mtkViewPanXMem, ((2000 * 3 * r) - 585) / 3 / 3, 1e-9);
  EXPECT_NEAR(shown.y, 1500 - 1560 / (3 * r) / 2, 1e-9) << "vertically as it was, inside";
  // At zoom 1.2 the zoomed photo (3000 x 1.2 x r = 1052 pixels) is lower than the view:
  // it is centred vertically.
  manager.resetPinchToZoomState(state);
  state.mtkViewPanYMem = 80;
  pinch(1.2);
  EXPECT_NEAR(region().y + region().height / 2, 1500, 1e-9);
}

TEST_F(ZoomTest, PanningStaysOnThePhotoAxisByAxis) {
  pinch(3);
  const double ty = views.view.transform.ty;
  // Past the left edge: the horizontal position stays, the vertical one moves.
  pan(3000, 30, GesturePhase::Changed);
  EXPECT_DOUBLE_EQ(views.view.transform.tx, 0);
  EXPECT_DOUBLE_EQ(views.view.transform.ty, ty + 30);
  pan(3000, 30, GesturePhase::Ended);
  EXPECT_DOUBLE_EQ(state.mtkViewPanXMem, 0);
  EXPECT_DOUBLE_EQ(state.mtkViewPanYMem, 10);
  // Out on both axes: nothing moves, and the end commits the last good position.
  pan(-5000, -5000, GesturePhase::Changed);
  EXPECT_DOUBLE_EQ(views.view.transform.ty, 30);
  pan(-5000, -5000, GesturePhase::Ended);
  EXPECT_DOUBLE_EQ(state.mtkViewPanYMem, 10);
  // Unzoomed, a pan moves nothing.
  pinch(1 / state.mtkViewPinchMem);
  pan(20, 20);
  EXPECT_TRUE(views.view.transform.a == 1 && views.view.transform.tx == state.mtkViewPanXMem);
}

TEST_F(ZoomTest, OneRedrawASecondAfterTheLastOfTwoPans) {
  Heard redraws(kPinchZoomRedraw);
  pinch(3);
  dispatch::pumpableMain().pump();
  pan(0, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pan(0, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  dispatch::pumpableMain().pump();
  EXPECT_EQ(redraws.count, 0) << "the first timer was replaced, the second has not fired";
  dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(800));
  EXPECT_EQ(redraws.count, 1);
  // A reset stops a pending redraw.
  pan(0, 5);
  manager.resetPinchToZoomState(state);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  dispatch::pumpableMain().pump();
  EXPECT_EQ(redraws.count, 1);
  EXPECT_FALSE(state.isPinch2ZoomEnabled);
  EXPECT_EQ(state.mtkViewPanXMem, 0);
  EXPECT_EQ(state.hiresToViewPortScale, 1);
}

TEST_F(ZoomTest, TheFullResolutionRegion) {
  img::Bitmap photo = img::Bitmap::make(400, 300, img::PixelFormat::RGBA8);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      std::uint8_t* p = photo.row(y) + 4 * x;
      p[0] = std::uint8_t(x), p[1] = std::uint8_t(y), p[2] = 9, p[3] = 255;
    }
  const img::Image processed = img::Image::fromBitmap(photo);
  const img::Rect cut{10, 20, 100, 80};  // from the top left
  // At 100 % the region is its pixels.
  const img::Image same = manager.PinchAndZoomProcessedHiResCI(processed, state, cut, {100, 80});
  const auto pixels = img::Context().render(same, same.extent());
  ASSERT_TRUE(pixels);
  ASSERT_EQ(pixels->width(), 100);
  ASSERT_EQ(pixels->height(), 80);
  EXPECT_EQ(pixels->row(0)[0], 10);
  EXPECT_EQ(pixels->row(0)[1], 20);
  EXPECT_EQ(pixels->row(79)[4 * 99 + 1], 99);
  // Twice as large a viewport shows it twice as large.
  const img::Image twice = manager.PinchAndZoomProcessedHiResCI(processed, state, cut, {200, 160});
  EXPECT_EQ(twice.extent(), (img::Rect{0, 0, 200, 160}));

  // The unedited region comes from the cropped source.
  state.unprocessedImageLarge = photo;
  CropGeometry crop;
  crop.wasImageCroppedOrRotated = true;
  crop.drawAtPointProperty = {50, 0};
  crop.rectSizeProperty = {300, 299};
  state.cropRotateView = std::make_shared<StoredCrop>(crop);
  EXPECT_EQ(manager.CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(state), (img::Size{300, 299}));
  const img::Bitmap unedited = manager.InitUnprocessedImageZoomed(state, {0, 0, 30, 20});
  ASSERT_EQ(unedited.width(), 30);
  EXPECT_EQ(unedited.row(0)[0], 50) << "the crop's left column";
  EXPECT_EQ(unedited.row(0)[1], 1) << "its top row is the photo's second";
}
