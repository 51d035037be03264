#pragma once
// The crop tool, for both layouts: the panel's state (the zoomable photo under the crop
// frame, the ratio strip, the straightening wheel, the crop and rotate instruments), the
// framing formulas, and the geometry of the last "use", which the filter chain, RAW
// development, the viewport copy and the zoom read through CropToolLink.
//
// Units are the panel's points. The photo view is a scroll view of `bounds` whose
// content is the photo at zoomScale (the image view), centred while it is smaller than
// the bounds; the scroll view itself is turned by the angle and enlarged by the rotated
// framing's scale about its centre, and the crop frame stays still, centred on it.
// The widget lays this out and forwards input; nothing here needs a display.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "pipeline/CropGeometry.h"
#include "pipeline/EditorLinks.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/image/Geometry.h"

namespace orvane {

// The fixed ratios, in strip order; the image number names the strip's images
// ("Ratio %@ Inactive", "Ratio %@ Active").
struct CropRatio {
  int x, y, imageNumber;
};
inline constexpr std::array<CropRatio, 7> kCropRatios{
    {{16, 9, 1}, {4, 3, 2}, {5, 4, 3}, {1, 1, 4}, {4, 5, 5}, {3, 4, 6}, {9, 16, 7}}};
std::string cropRatioLabel(const CropRatio& ratio);  // "16:9"
// The strip position with this label, or nothing.
std::optional<int> cropRatioNamed(const std::string& label);

// Which twin the panel is: the tablet one also picks the strip's ratio that matches a
// free frame, squares its frame inside both sides, and listens for the tablet's crop
// notification.
enum class CropLayout { Phone, Tablet };

inline constexpr const char* kCropRotateNotification = "CropRotateNotification";
inline constexpr const char* kCropRotateNotificationiPad = "CropRotateNotificationiPad";

// The instruments of the radio buttons (their tags).
inline constexpr int kCropInstrument = 1;
inline constexpr int kRotateInstrument = 2;

// The straightening wheel: 91 cells of 11 points, cell k standing for k - 45 degrees,
// scrolled so that a cell can sit under the centre mark.
struct RotationWheel {
  static constexpr int kCells = 91;
  static constexpr double kCellWidth = 11;
  static constexpr double kContentWidth = kCells * kCellWidth;

  double boundsWidth = 0;
  double contentOffset = 0;
  double leftInset = 0, rightInset = 0;
  double zeroOffset = 0;  // cell 45 centred: 0 degrees

  double minimumOffset() const { return -leftInset; }
  double maximumOffset() const { return kContentWidth + rightInset - boundsWidth; }
  double clampedOffset(double offset) const;
  // ((offset + left inset) / content width) x 91 - 45; 0 when not finite.
  double angleDegrees() const;
  double offsetForAngle(double degrees) const;
  // Where a drag that would end at `target` stops: exactly at zero when the target lies
  // within a third of a cell of it or beyond it from the present offset.
  double snappedTarget(double target) const;
};

// The scroll view under the crop frame.
struct CropScrollView {
  img::Size bounds;     // sw x sh
  img::Size imageSize;  // the photo, in its pixels (the image's points)
  double zoomScale = 1, minimumZoomScale = 1, maximumZoomScale = 3.0;
  img::Point contentOffset;
  double insetX = 0, insetY = 0;  // the same inset on both sides of an axis
  img::Size contentSize;
  bool takesTouches = false;
  double rotation = 0;  // the view's transform: rotation (radians), then scale
  double scale = 1;

  img::Size imageViewSize() const { return {imageSize.width * zoomScale, imageSize.height * zoomScale}; }
  // The image view in content coordinates: centred while it is smaller than the bounds.
  img::Rect imageViewFrame() const;
  img::Point minimumOffset() const { return {-insetX, -insetY}; }
  img::Point maximumOffset() const;
  img::Point clampedOffset(img::Point offset) const;
  // The offset that puts the photo's middle under the frame.
  img::Point centredOffset() const;
};

// The rotated crop frame's extents (rounded) and the enlargement that keeps it on the
// photo.
struct RotatedFraming {
  double width = 0, height = 0;  // W_t, H_t
  float scale = 1;               // s
};

// The framing formulas.
// The frame for ratio x:y inside `bounds`.
img::Size cropGridProportions(double x, double y, img::Size bounds, CropLayout layout);
// The rotated extents of a `frame` turned by `angle`, and its scale, for a scroll view of
// `bounds` showing an image view of `imageView`.
RotatedFraming rotatedFraming(double angle, img::Size frame, img::Size bounds, img::Size imageView);
// The minimum zoom: a fixed frame is covered by the photo; otherwise the photo fits.
double minimumZoomFor(bool fixedFrame, img::Size frame, img::Size bounds, img::Size image);

// What the crop of the panel is made from.
struct PanelCrop {
  img::Size image;  // I
  double zoom = 1;  // z
  img::Size bounds;
  img::Point contentOffset;
  img::Size frame;  // w x h
  float angle = 0;  // t
  float scale = 1;  // s
};
// The geometry of the photo under the frame, in the photo's pixels.
CropGeometry cropGeometryFor(const PanelCrop& crop);

// The scroll state saved before a size change (tablet).
struct CropRotateOldState {
  double croppedViewportWidth = 0, croppedViewportHeight = 0;
  double scrollViewWidth = 0, scrollViewHeight = 0;
  img::Point contentOffset;
};

class QELCropRotate;

class QELCropRotateDelegate {
 public:
  virtual ~QELCropRotateDelegate() = default;
  // Left through "use": `cropped` when the stored geometry now crops the photo (the
  // editor draws the cropped picture from it), false when the crop was removed.
  virtual void qelCropRotate(QELCropRotate& panel, bool cropped) = 0;
};

class QELCropRotate final : public CropToolLink {
 public:
  explicit QELCropRotate(CropLayout layout = CropLayout::Phone);
  ~QELCropRotate() override;
  QELCropRotate(const QELCropRotate&) = delete;
  QELCropRotate& operator=(const QELCropRotate&) = delete;

  void setDelegate(QELCropRotateDelegate* delegate) { delegate_ = delegate; }
  void setLayout(CropLayout layout) { layout_ = layout; }
  CropLayout layout() const { return layout_; }

  // Shows the panel for a photo of `imageSize` in a scroll view of `bounds`, with a wheel
  // `wheelWidth` wide.
  void PresentCropRotateView(img::Size imageSize, img::Size bounds, double wheelWidth);
  bool isShown() const { return shown_; }

  // The ratio strip (a tap on a position).
  void selectRatio(int index);
  std::optional<int> selectedRatio() const { return selectedRatio_; }
  void SetCropGridProportions(double x, double y);
  void SetCropGridToImageProportions(bool recomputeZoom);

  // The wheel.
  void PrepareRotateCollectionView(double wheelWidth);
  void PrepareRotateCollectionView(double wheelWidth, double angleDegrees);
  // The wheel scrolled to `offset` (clamped to its range) while it is shown.
  void wheelScrolled(double offset);
  // A drag of the wheel ends aiming at `target`: where it stops (snapped, clamped).
  double wheelDragEnded(double target);
  // The wheel came to rest: without a ratio, back at 0 degrees and unzoomed, there is
  // nothing left to crop and the frame goes.
  void wheelSettled();
  float GetAngle() const;
  const RotationWheel& wheel() const { return wheel_; }

  // The photo under the frame: dragged by `screenDelta` points, zoomed by `factor` about
  // the frame's centre (both only while the view takes touches).
  void scrollBy(img::Point screenDelta);
  void zoomBy(double factor);

  // Rules of the framing.
  RotatedFraming rotatedFraming() const;
  void UpateZoomScale(bool fixedFrame);
  void UpdateScrollViewSettings(bool resetOffset);

  // "use": what it did. Cropped and CropRemoved wait for the cropped frame to be drawn,
  // then finishUse(); Closed is done.
  enum class UseResult { Cropped, CropRemoved, Closed };
  UseResult CropRotateUseButtonTouchUpInside();
  // The editor drew the first frame of the new crop (the crop notification).
  bool cropResultShown() const { return cropResultShown_.load(); }
  void finishUse();
  // The cropped frame could not be drawn: the geometry of before the "use" comes back.
  void revertUse();
  void CropRotateCloseButtonTouchUpInside();
  void instrumentChanged(int tag);
  int instrument() const { return instrument_; }

  // Size changes of the panel: the frame, zoom and offset follow, the same part of the
  // photo stays under the frame and the wheel keeps its angle.
  CropRotateOldState GetScrollViewOldState() const;
  void redrawElements(img::Size newBounds, double wheelWidth);

  // What the widget shows.
  const CropScrollView& scrollView() const { return scroll_; }
  img::Size cropGrid() const { return {croppedViewportWidth_, croppedViewportHeight_}; }
  bool cropGridVisible() const { return gridVisible_; }
  bool isZoomFactorDirty() const { return isZoomFactorDirty_; }
  bool wasCropRotatePresented() const { return wasCropRotatePresented_; }
  bool wasImageCroppedOrRotated() const;
  // The geometry of the photo under the frame now (what "use" would store).
  CropGeometry currentCrop() const;

  // CropToolLink: the geometry of the last "use".
  CropGeometry cropGeometry() const override;

 private:
  void showGrid(bool visible);
  void fitPhoto();
  void selectMatchingRatio();
  void CentreImage();
  img::Point imagePointUnderFrame() const;
  void putUnderFrame(img::Point imagePoint);
  void storeGeometry(const CropGeometry& geometry);

  CropLayout layout_;
  QELCropRotateDelegate* delegate_ = nullptr;
  CropScrollView scroll_;
  RotationWheel wheel_;
  double croppedViewportWidth_ = 0, croppedViewportHeight_ = 0;
  std::optional<int> selectedRatio_;
  bool gridVisible_ = false;
  int instrument_ = kCropInstrument;
  bool shown_ = false;
  bool wasCropRotatePresented_ = false;
  bool isZoomFactorDirty_ = false;
  std::atomic<bool> cropResultShown_{false};
  dispatch::NotificationCenter::Token observers_[2] = {0, 0};

  mutable std::mutex storedMutex_;
  CropGeometry stored_, beforeUse_;
};

}  // namespace orvane
