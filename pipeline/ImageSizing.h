#pragma once
// How large a photo may be: the pixel budget from the device's memory and system
// version, proportional resizing, the aspect fit used for the viewport, the viewport
// geometry of the phone and tablet layouts, and the ratio between the full-size picture
// and the one being rendered. The single-precision steps are deliberate: they decide
// the last pixel of a fitted size and must stay as they are.
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "pipeline/ViewportZoom.h"
#include "platform/device/DeviceFacts.h"
#include "platform/image/Bitmap.h"
#include "platform/image/Context.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

// The budget in pixels, or none, for a system version and physical memory in bytes.
std::optional<double> pixelBudget(const std::string& systemVersion, std::uint64_t physicalMemoryBytes);

class ImageProcessingManager {
 public:
  // The image itself, or a copy scaled down to the budget.
  img::Bitmap checkMaxSize(const img::Bitmap& image) const;
  std::uint64_t getPhysicalMemoryValue() const { return device::physicalMemory(); }
  static img::Size getNewSize(img::Size size, float pixels);
  // The size an image of `image` is redrawn at for `target`: filling it.
  static img::Size redrawSize(img::Size image, img::Size target);
  // The image redrawn (filling) at `size` on a transparent canvas.
  static img::Bitmap imageWithImageScaledToSize(const img::Bitmap& image, img::Size size);
  static img::Size imageWithImageScaledToSizeFixed(const img::Bitmap& image, img::Size target);
  static img::Size imageWithRectScaledToSizeFixed(const img::Rect& rect, img::Size target);
  static img::Size aspectFit(img::Size size, img::Size target);

  // Dust textures (defined with the dust stage): one of the 20 names, never the same
  // twice in a row; and a texture's centred cut in the picture's proportions, stretched
  // over a W x H canvas (nothing for a zero side or an empty texture).
  std::string GetRandomDustTextureName();
  img::Image GetTextureNoLargeImage(double divisor, img::Size pictureSize, const img::Bitmap& texture) const;

  // Zoom and pan of the editor's preview (defined with the viewport zoom). `hiResSize` is
  // the full-resolution source's size (W x H), `hiresToViewPortScale` r the fitted
  // viewport width over W. Gestures run on the main thread; the state holds the zoom.
  //
  // The hi-res size of the cropped source, after newSizeToScaleToForViewport and
  // hiresToViewPortScale are brought up to date with it.
  img::Size CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(PipelineStateManager& state) const;
  void handlePinchInner(GesturePhase phase, double gestureScale, ZoomViews& views, PipelineStateManager& state,
                        img::Size hiResSize, double hiresToViewPortScale, img::Size viewportSize);
  void handlePanInner(GesturePhase phase, img::Point translation, ZoomViews& views, PipelineStateManager& state,
                      img::Size hiResSize, double hiresToViewPortScale);
  // The axes a pan to (x, y) unzoomed points may move; each allowed axis is remembered
  // as the last good one, and an ended gesture with none commits those.
  PanAxes IsPanAllowed(double x, double y, GesturePhase phase, ZoomViews& views, PipelineStateManager& state,
                       img::Size hiResSize, double hiresToViewPortScale);
  void FinilisePan(double x, double y, ZoomViews& views, PipelineStateManager& state, img::Size hiResSize,
                   double hiresToViewPortScale);
  // The top-left of the visible region in hi-res pixels, for a view translation (points).
  static img::Point calculateFocusPointWithScale(double scale, double hiresToViewPortScale, double offsetX,
                                                 double offsetY, const ZoomView& mtkImageView, img::Size hiResSize);
  // The view translation that shows the region starting at `focusPoint`.
  static img::Point calculateOffsetFromFocusPoint(img::Point focusPoint, double scale, double hiresToViewPortScale,
                                                  const ZoomView& mtkImageView, img::Size hiResSize);
  // The visible region in hi-res pixels (top-left origin) at zoom `mtkViewPinchMem`.
  static img::Rect GetCropRectForMtkViewZoomAndOffset(const ZoomView& mtkImageView, img::Size hiResSize,
                                                      double hiresToViewPortScale, double mtkViewPinchMem);
  // The same for the committed zoom, on whole pixels, kept as pinch2ZoomCropRect.
  img::Rect GetHiResForMtkViewZoomAndOffset(PipelineStateManager& state, const ZoomView& mtkImageView,
                                            img::Size hiResSize, double hiresToViewPortScale) const;
  static ZoomLimit DoesZoomExceedMaxLimit(const ZoomView& mtkImageView, img::Size hiResSize,
                                          double hiresToViewPortScale, img::Size viewportSize, double zoom);
  // After a pinch: the translation that brings the region back inside the photo, or
  // nothing when it is inside.
  static std::optional<img::Point> BoundsCorrection(double zoom, double hiresToViewPortScale,
                                                    const ZoomView& mtkImageView, img::Size hiResSize);
  void startPinch2ZoomTimer(PipelineStateManager& state);
  void restartPinch2ZoomTimerIfRunning(PipelineStateManager& state);
  void stopTimer(PipelineStateManager& state);
  void pinch2ZoomTimerDidFinish();
  void resetPinchToZoomState(PipelineStateManager& state);
  // The full-resolution drawing of the zoom view, on the render queue, for the region
  // `cropRect` asked for: the unedited source cut to it (unprocessedImageZoomed), and a
  // full-resolution render cut to it and fitted into `viewportSize`, at the origin.
  static img::Bitmap cropImageForUserViewPortZoom(const img::Image& source, const img::Rect& cropRect,
                                                  const img::Context& context);
  img::Bitmap InitUnprocessedImageZoomed(const PipelineStateManager& state, const img::Rect& cropRect) const;
  img::Image PinchAndZoomProcessedHiResCI(const img::Image& processed, PipelineStateManager& state,
                                          const img::Rect& cropRect, img::Size viewportSize) const;

 private:
  std::mutex dustMutex_;
  int lastDustIndex_ = -1;
};

ImageProcessingManager& sharedImageProcessingManager();

// The screen scale the viewport is sized with: the native one, or the nominal one on a
// viewport type 2 device below system 12.0.
float viewportScreenScale(const device::Screen& screen, int viewportDeviceType);

// Phone layout: a 3:4 portrait viewport as wide as the screen; sets viewportSize,
// hiresToViewPortScale, newSizeToScaleToForViewport and the viewport copy
// unprocessedImage from `source` (the capped full-size picture).
void preparePhoneViewport(PipelineStateManager& state, const img::Bitmap& source, const device::Screen& screen,
                          int viewportDeviceType);
// preparePhoneViewport with the viewport copy drawn on a thread of its own, for a render
// that reads only the copy's size (a full-resolution one) while `source` may still be
// decoding: the sizes are set at once and unprocessedImage is handed out straight away,
// its rows waiting, when read, until the copy is drawn. The future ends with the drawing.
std::future<void> preparePhoneViewportAlongside(PipelineStateManager& state, const img::Bitmap& source,
                                                const device::Screen& screen, int viewportDeviceType);
// Tablet layout: the viewport view's bounds in points times the screen scale. Returns
// false (and changes only viewportSize) when a side is not positive.
bool prepareTabletViewport(PipelineStateManager& state, img::Size viewBoundsPoints, const device::Screen& screen,
                           int viewportDeviceType);
// The viewport copy for the present viewportSize: the large picture, cropped as the crop
// tool says, fitted into it (newSizeToScaleToForViewport, hiresToViewPortScale and
// unprocessedImage).
void refitViewportCopy(PipelineStateManager& state);

namespace HelperManager {
float GetHiResToViewportScale(img::Size fullSize, img::Size viewportSize);
}

}  // namespace orvane
