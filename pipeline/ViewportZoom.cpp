// The image-processing manager's zoom and pan of the editor's preview: the visible
// region and its inverse, the zoom limit, the corrections after a pinch, the pan bounds,
// the redraw timer and the full-resolution region.
#include <algorithm>
#include <cmath>

#include "pipeline/CropGeometry.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/NotificationCenter.h"

namespace orvane {
namespace {

void post(const char* name) { dispatch::NotificationCenter::defaultCenter().post(name); }

// Unlike zoomTransform, takes the translation as the transform holds it, already multiplied by the
// zoom. A pan of 30 at zoom 2 is a translation of 60 here.
img::AffineTransform withTranslation(double zoom, img::Point translation) {
  return {zoom, 0, 0, zoom, translation.x, translation.y};
}

// The region of the axis the photo may not fill (the view is longer that way): put back
// inside, or centred when the zoomed photo is not longer than the view along it.
bool fitAxis(double& start, double region, double side, double viewPixels, double zoomedSide) {
  const double end = start + region;
  if (!(start < 0 || end > side)) return false;
  // A region longer than the photo always overhangs one end, so it comes here and is centred: a
  // region of 4000 on a side of 3000 starts at -500, leaving equal margins. It counts as moved
  // even when it was centred already.
  if (viewPixels >= zoomedSide || (start < 0 && end > side))
    start = side / 2 - region / 2;
  else if (start < 0)
    start = 0;
  else
    start -= end - side;
  return true;
}

// The axis the photo fills: back from the far edge, then from the near one.
bool fillAxis(double& start, double region, double side) {
  bool moved = false;
  // The near edge goes last, so it wins when the region is a hair longer than the side: with
  // region 3002 and side 3000, the start first becomes -2 and then 0.
  if (start + region > side) start -= start + region - side, moved = true;
  if (start < 0) start = 0, moved = true;
  return moved;
}

}  // namespace

// Prepares the two sizes the zoom works between: the cropped photo in full-resolution pixels
// (returned) and its fit in the viewport (kept in the state). Call it again whenever the crop or
// the viewport changes, since the other operations take these results as hiRes and r.
img::Size ImageProcessingManager::CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(
    PipelineStateManager& state) const {
  const img::Bitmap& large = state.unprocessedImageLarge;
  const img::Size hiRes = croppedSize(cropGeometryOf(state), {double(large.width()), double(large.height())});
  state.newSizeToScaleToForViewport = aspectFit(hiRes, state.viewportSize);
  // A 4000 x 3000 crop fitted to 1000 x 750 gives 0.25. The region formulas divide by this ratio,
  // so they need a photo with a width.
  state.hiresToViewPortScale = hiRes.width > 0 ? state.newSizeToScaleToForViewport.width / hiRes.width : 0;
  return hiRes;
}

// Gives the top left corner of the visible region in photo pixels, not its middle. The offset is
// in points, hence the screen scale. With a photo 4000 wide, a drawable of 1000, r 0.25, zoom 2
// and screen scale 2, offset 0 gives 2000 - 500 / 0.5 = 1000, and offset 100 gives 2000 - 700 /
// 0.5 = 600: moving the view right shows more of the photo's left.
img::Point ImageProcessingManager::calculateFocusPointWithScale(double scale, double r, double offsetX, double offsetY,
                                                                const ZoomView& view, img::Size hiRes) {
  const double s = view.screenScale, D = view.drawable.width, E = view.drawable.height;
  return {hiRes.width / 2 - (offsetX * s + D / 2) / (scale * r), hiRes.height / 2 - (offsetY * s + E / 2) / (scale * r)};
}

// Solves the formula above for the offset, so a change to one must be made in both. With the same
// numbers, corner 600 gives (1400 * 0.5 - 500) / 2 = 100. The result is a translation for the
// transform, not an unzoomed pan.
img::Point ImageProcessingManager::calculateOffsetFromFocusPoint(img::Point focus, double scale, double r,
                                                                 const ZoomView& view, img::Size hiRes) {
  const double s = view.screenScale, D = view.drawable.width, E = view.drawable.height;
  return {((hiRes.width / 2 - focus.x) * scale * r - D / 2) / s, ((hiRes.height / 2 - focus.y) * scale * r - E / 2) / s};
}

img::Rect ImageProcessingManager::GetCropRectForMtkViewZoomAndOffset(const ZoomView& view, img::Size hiRes, double r,
                                                                     double zoom) {
  const img::Point focus = calculateFocusPointWithScale(zoom, r, view.transform.tx, view.transform.ty, view, hiRes);
  // Zooming in shrinks the region: a drawable of 1000 at zoom 2 and r 0.25 covers 1000 / 2 / 0.25
  // = 2000 photo pixels.
  return {focus.x, focus.y, view.drawable.width / zoom / r, view.drawable.height / zoom / r};
}

// Takes the zoom from the state but the translation from the view, so the committed zoom must be
// stored and the view's transform set before this is called. The region is also left in the state.
img::Rect ImageProcessingManager::GetHiResForMtkViewZoomAndOffset(PipelineStateManager& state, const ZoomView& view,
                                                                  img::Size hiRes, double r) const {
  // On whole pixels: the region is cut from bitmaps, and at 100 % it is the pixels.
  const img::Rect exact = GetCropRectForMtkViewZoomAndOffset(view, hiRes, r, state.mtkViewPinchMem);
  // Position and size are rounded separately, so the far edge can move by a pixel: 10.5 and 100.5
  // end at 111, but round to 11 and 101, which end at 112.
  state.pinch2ZoomCropRect = {std::round(exact.x), std::round(exact.y), std::round(exact.width), std::round(exact.height)};
  return state.pinch2ZoomCropRect;
}

ZoomLimit ImageProcessingManager::DoesZoomExceedMaxLimit(const ZoomView& view, img::Size hiRes, double r,
                                                         img::Size viewportSize, double zoom) {
  const img::Rect region = GetCropRectForMtkViewZoomAndOffset(view, hiRes, r, zoom);
  const img::Size fit = imageWithRectScaledToSizeFixed(region, viewportSize);
  ZoomLimit limit;
  // The longer side is measured because a pixel lost to the fit's whole numbers weighs least
  // there.
  limit.viewportToImageRatio = region.width >= region.height ? fit.width / region.width : fit.height / region.height;
  limit.currentScale = view.currentScale();
  limit.exceeds = limit.viewportToImageRatio > kMaxViewportToImageRatio;
  // The ratio grows in step with the zoom, so the limit follows by proportion: a ratio of 2.5 at
  // scale 10 allows 2 * 10 / 2.5 = 8. The view passed in must therefore already carry the zoom
  // being tested.
  limit.largestAllowedZoom = kMaxViewportToImageRatio * limit.currentScale / limit.viewportToImageRatio;
  return limit;
}

// Returns the translation that brings the region back onto the photo, or nothing when it needs no
// move. The corner is corrected in photo pixels and only then turned back into an offset.
std::optional<img::Point> ImageProcessingManager::BoundsCorrection(double zoom, double r, const ZoomView& view,
                                                                   img::Size hiRes) {
  const double W = hiRes.width, H = hiRes.height, D = view.drawable.width, E = view.drawable.height;
  img::Point focus = calculateFocusPointWithScale(zoom, r, view.transform.tx, view.transform.ty, view, hiRes);
  const double regionWidth = D / zoom / r, regionHeight = E / zoom / r;
  bool moved;
  if (W / H > view.frame.width / view.frame.height) {
    // A photo wider than the view fills its width: it may be shorter than the view.
    moved = fitAxis(focus.y, regionHeight, H, E, H * zoom * r);
    // The call stands before the || so that it runs even when the other axis has moved; the other
    // way round, this axis would be left uncorrected.
    moved = fillAxis(focus.x, regionWidth, W) || moved;
  } else {
    moved = fitAxis(focus.x, regionWidth, W, D, W * zoom * r);
    moved = fillAxis(focus.y, regionHeight, H) || moved;
  }
  if (!moved) return std::nullopt;
  return calculateOffsetFromFocusPoint(focus, zoom, r, view, hiRes);
}

// While the fingers move, only the transform changes and the committed zoom stays put, because
// gestureScale counts from the start of the gesture. At the end the zoom is committed and then
// dropped back to 1, corrected, or left as it is.
void ImageProcessingManager::handlePinchInner(GesturePhase phase, double gestureScale, ZoomViews& views,
                                              PipelineStateManager& state, img::Size hiRes, double r,
                                              img::Size viewportSize) {
  if (phase == GesturePhase::Changed) {
    views.setZoomViewHidden(true);
    state.mtkViewPinchCurrentGestureSession = state.mtkViewPinchMem * gestureScale;
    const img::AffineTransform t =
        zoomTransform(state.mtkViewPinchCurrentGestureSession, state.mtkViewPanXMem, state.mtkViewPanYMem);
    views.setMainTransform(t);
    if (!DoesZoomExceedMaxLimit(views.mainView(), hiRes, r, viewportSize, state.mtkViewPinchCurrentGestureSession).exceeds) {
      // Remembers the translation of the last step within the limit; a gesture that ends beyond
      // the limit is pulled back to it.
      state.mtkViewMaxPinchPanX = t.tx;
      state.mtkViewMaxPinchPanY = t.ty;
    }
    return;
  }
  if (phase != GesturePhase::Ended) return;

  const double zoom = state.mtkViewPinchMem * gestureScale;
  state.mtkViewPinchMem = zoom;
  state.mtkViewPinchCurrentGestureSession = 1;
  // Set before mainView is read below, so that the bounds and the limit are judged on the final
  // zoom rather than on the last change.
  views.setMainTransform(zoomTransform(zoom, state.mtkViewPanXMem, state.mtkViewPanYMem));
  const auto backToUnzoomed = [&] {
    views.setZoomViewHidden(true);
    state.mtkViewPanXMem = state.mtkViewPanYMem = 0;
    state.mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed = 0;
    state.mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed = 0;
    state.mtkViewPinchMem = 1;
    state.isPinch2ZoomEnabled = false;
    stopTimer(state);
    post(kPinchZoomFinished);
    views.animateMainTransform(img::AffineTransform::identity(), {});
  };
  if (zoom < 1) return backToUnzoomed();
  if (zoom == 1) {
    state.isPinch2ZoomEnabled = false;
    stopTimer(state);
    post(kPinchZoomFinished);
  } else {
    state.isPinch2ZoomEnabled = true;
    post(kPinchZoomStarted);
  }

  const auto commitAt = [&](double committedZoom, img::Point translation) {
    state.mtkViewPinchMem = committedZoom;
    // Pans are kept in unzoomed points, so the translation is divided by the zoom: 60 at zoom 2 is
    // stored as 30, and zoomTransform gives 60 again.
    state.mtkViewPanXMem = state.mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed = translation.x / committedZoom;
    state.mtkViewPanYMem = state.mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed = translation.y / committedZoom;
    // The region is computed once the animation is over, when the view carries its final
    // transform. The completion holds views and state by reference, so both must outlive the
    // animation.
    views.animateMainTransform(withTranslation(committedZoom, translation), [this, &views, &state, hiRes, r] {
      GetHiResForMtkViewZoomAndOffset(state, views.mainView(), hiRes, r);
      restartPinch2ZoomTimerIfRunning(state);
    });
  };
  const ZoomView view = views.mainView();
  if (const auto corrected = BoundsCorrection(zoom, r, view, hiRes)) return commitAt(zoom, *corrected);
  const ZoomLimit limit = DoesZoomExceedMaxLimit(view, hiRes, r, viewportSize, zoom);
  if (!limit.exceeds) {
    GetHiResForMtkViewZoomAndOffset(state, view, hiRes, r);
    restartPinch2ZoomTimerIfRunning(state);
    return;
  }
  // Pulled back to the largest allowed zoom at the last translation that kept within the
  // limit, and kept inside the photo there too. A photo that the fit already shows at
  // the limit cannot be zoomed at all.
  // The fit's whole pixels make the ratio a hair off proportional to the zoom, so the
  // largest zoom is measured again at itself until it keeps within the limit.
  double allowed = limit.largestAllowedZoom;
  ZoomView pulledBack = view;
  for (int pass = 0; pass < 8 && allowed > 1; ++pass) {
    pulledBack.transform = withTranslation(allowed, {state.mtkViewMaxPinchPanX, state.mtkViewMaxPinchPanY});
    const ZoomLimit again = DoesZoomExceedMaxLimit(pulledBack, hiRes, r, viewportSize, allowed);
    if (!again.exceeds) break;
    // The factor makes each pass lower the zoom by at least a ten-thousandth, from 8 to 7.9992 for
    // example, even when the measured limit hardly changes.
    allowed = std::min(again.largestAllowedZoom, allowed * (1 - 1e-4));
  }
  if (!(allowed > 1)) return backToUnzoomed();
  views.setZoomViewHidden(true);
  pulledBack.transform = withTranslation(allowed, {state.mtkViewMaxPinchPanX, state.mtkViewMaxPinchPanY});
  const auto corrected = BoundsCorrection(allowed, r, pulledBack, hiRes);
  commitAt(allowed, corrected.value_or(img::Point{pulledBack.transform.tx, pulledBack.transform.ty}));
}

void ImageProcessingManager::handlePanInner(GesturePhase phase, img::Point translation, ZoomViews& views,
                                            PipelineStateManager& state, img::Size hiRes, double r) {
  if (phase == GesturePhase::Began) return;
  const img::AffineTransform t = views.mainView().transform;
  const double sx = std::sqrt(t.a * t.a + t.c * t.c), sy = std::sqrt(t.b * t.b + t.d * t.d);
  state.mtkViewMaxPinchPanX = t.tx;
  state.mtkViewMaxPinchPanY = t.ty;
  // The gesture's translation is divided by the view's scale before it joins the stored pan: a
  // drag of 60 at zoom 3 adds 20 to it.
  double x = translation.x / sx + state.mtkViewPanXMem, y = translation.y / sy + state.mtkViewPanYMem;
  const PanAxes allowed = IsPanAllowed(x, y, phase, views, state, hiRes, r);
  // A blocked axis keeps the place the view shows now, so a drag can still slide along an edge on
  // the other axis.
  if (!allowed.x) x = t.tx / sx;
  if (!allowed.y) y = t.ty / sy;
  // Nothing is left to do here: if the gesture has ended, IsPanAllowed has already settled the pan
  // at the last good place.
  if (!allowed.x && !allowed.y) return;
  state.mtkViewPanXCurrentGestureSession = x;
  state.mtkViewPanYCurrentGestureSession = y;
  if (phase == GesturePhase::Changed) {
    views.setZoomViewHidden(true);
    views.setMainTransform(zoomTransform(state.mtkViewPinchMem, x, y));
  } else {
    FinilisePan(x, y, views, state, hiRes, r);
  }
}

// More than a test: it records the last good pan of each axis, and when a gesture ends with both
// axes blocked it commits that pan itself. x and y are unzoomed points, hence the multiplication
// by the zoom.
PanAxes ImageProcessingManager::IsPanAllowed(double x, double y, GesturePhase phase, ZoomViews& views,
                                             PipelineStateManager& state, img::Size hiRes, double r) {
  const double zoom = state.mtkViewPinchMem;
  const ZoomView view = views.mainView();
  const img::Point focus = calculateFocusPointWithScale(zoom, r, x * zoom, y * zoom, view, hiRes);
  const double x1 = focus.x + view.drawable.width / zoom / r, y1 = focus.y + view.drawable.height / zoom / r;
  // Whatever the view's proportions against the photo's ("landscape", "portrait" or the
  // same), each axis may move exactly while its side of the region stays on the photo.
  PanAxes allowed;
  allowed.x = focus.x >= 0 && x1 <= hiRes.width;
  allowed.y = focus.y >= 0 && y1 <= hiRes.height;
  if (allowed.x) state.mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed = x;
  if (allowed.y) state.mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed = y;
  if (!allowed.x && !allowed.y && phase == GesturePhase::Ended)
    FinilisePan(state.mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed,
                state.mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed, views, state, hiRes, r);
  return allowed;
}

// Stores the pan and moves the view before the region is computed, since that reads the view's
// transform. Without a zoom no region is needed.
void ImageProcessingManager::FinilisePan(double x, double y, ZoomViews& views, PipelineStateManager& state,
                                         img::Size hiRes, double r) {
  state.mtkViewPanXMem = x;
  state.mtkViewPanYMem = y;
  views.setMainTransform(zoomTransform(state.mtkViewPinchMem, x, y));
  if (state.mtkViewPinchMem > 1) {
    GetHiResForMtkViewZoomAndOffset(state, views.mainView(), hiRes, r);
    restartPinch2ZoomTimerIfRunning(state);
  } else {
    views.setZoomViewHidden(true);
  }
}

void ImageProcessingManager::startPinch2ZoomTimer(PipelineStateManager& state) {
  state.pinch2zoomTimer =
      std::make_unique<dispatch::Timer>(kPinch2ZoomRedrawDelay, dispatch::main(), [this] { pinch2ZoomTimerDidFinish(); });
}

// Starts the delay afresh whether or not a timer was pending, so several gestures in quick
// succession end in a single redraw.
void ImageProcessingManager::restartPinch2ZoomTimerIfRunning(PipelineStateManager& state) {
  stopTimer(state);
  startPinch2ZoomTimer(state);
}

void ImageProcessingManager::stopTimer(PipelineStateManager& state) {
  if (state.pinch2zoomTimer) state.pinch2zoomTimer->cancel();
  state.pinch2zoomTimer.reset();
}

// Only announces the redraw. The fired timer stays in the state, so a timer held there does not
// mean that a redraw is still due.
void ImageProcessingManager::pinch2ZoomTimerDidFinish() { post(kPinchZoomRedraw); }

// Resets the state only; the view's transform stays as it is. The viewport ratio becomes 1, so the
// sizes must be worked out again before the next zoom.
void ImageProcessingManager::resetPinchToZoomState(PipelineStateManager& state) {
  stopTimer(state);
  state.mtkViewPanXMem = state.mtkViewPanYMem = 0;
  state.mtkViewPanXCurrentGestureSession = state.mtkViewPanYCurrentGestureSession = 0;
  state.mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed = 0;
  state.mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed = 0;
  state.mtkViewPinchMem = state.mtkViewPinchCurrentGestureSession = 1;
  state.hiresToViewPortScale = 1;
  state.isPinch2ZoomEnabled = false;
  post(kPinchZoomFinished);
}

img::Bitmap ImageProcessingManager::cropImageForUserViewPortZoom(const img::Image& source, const img::Rect& cropRect,
                                                                 const img::Context& context) {
  if (!source || cropRect.isEmpty()) return {};
  // The region counts from the top and the image from the bottom: in a height of 3000, a region at
  // 500 that is 1000 high starts at 1500. The intersection cuts off what rounding pushed past the
  // edge.
  const img::Rect region = regionFromBottom(cropRect, source.extent()).intersection(source.extent());
  if (region.isEmpty()) return {};
  const auto bitmap = context.render(source, region, img::PixelFormat::RGBA8);
  return bitmap ? *bitmap : img::Bitmap();
}

img::Bitmap ImageProcessingManager::InitUnprocessedImageZoomed(const PipelineStateManager& state,
                                                               const img::Rect& cropRect) const {
  // The unedited full-resolution source: the large picture as the crop tool cuts it.
  const img::Image source = cropImage(cropGeometryOf(state), img::Image::fromBitmap(state.unprocessedImageLarge));
  return cropImageForUserViewPortZoom(source, cropRect, state.renderContext());
}

img::Image ImageProcessingManager::PinchAndZoomProcessedHiResCI(const img::Image& processed,
                                                                PipelineStateManager& state, const img::Rect& cropRect,
                                                                img::Size viewportSize) const {
  if (!processed || cropRect.isEmpty()) return {};
  const img::Rect region = regionFromBottom(cropRect, processed.extent());
  // The cut is moved to the origin, because cropping alone leaves it at its old place in the
  // photo.
  const img::Image cut = processed.cropped(region).transformed(img::AffineTransform::translation(-region.x, -region.y));
  const img::Size fit = imageWithRectScaledToSizeFixed(cropRect, viewportSize);
  double scale = std::min(fit.width / cropRect.width, fit.height / cropRect.height);
  // The fit's truncations leave a pixel or two short of 1:1; at 100 % the region is shown
  // as its pixels.
  if (std::fabs(scale - 1) * std::max(cropRect.width, cropRect.height) <= 2) scale = 1;
  // Written as a negation so that a scale that is not a number also returns the unscaled cut.
  if (!(scale > 0) || scale == 1) return cut;
  // One filter is made on first use and shared by later calls with this state, so every input is
  // set again each time.
  if (!state.scalingFilter) state.scalingFilter = img::Filter::make("CILanczosScaleTransform");
  state.scalingFilter->setValue("inputImage", cut);
  state.scalingFilter->setValue("inputScale", scale);
  state.scalingFilter->setValue("inputAspectRatio", 1.0);
  return state.scalingFilter->outputImage();
}

}  // namespace orvane
