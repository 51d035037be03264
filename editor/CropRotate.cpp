/*
 * Models the crop tool as numbers: a wheel offset gives the angle, a ratio gives the frame, and a
 * scroll view's zoom, insets and offset say which part of the photo lies under it.
 * PresentCropRotateView supplies the sizes the other steps work from. A new frame runs through
 * SetCropGridProportions, UpateZoomScale and UpdateScrollViewSettings in that order, since each
 * reads what the one before it set. currentCrop turns the state into photo pixels; the Use button
 * stores that geometry, and finishUse or revertUse then ends the use.
 */
#include "editor/CropRotate.h"

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Catches the infinities and NaNs that come from dividing by an empty width or height.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

std::string cropRatioLabel(const CropRatio& ratio) { return std::to_string(ratio.x) + ":" + std::to_string(ratio.y); }

std::optional<int> cropRatioNamed(const std::string& label) {
  for (std::size_t i = 0; i < kCropRatios.size(); ++i)
    if (cropRatioLabel(kCropRatios[i]) == label) return int(i);
  return std::nullopt;
}

double RotationWheel::angleDegrees() const {
  // The zero offset is 0 degrees exactly, whatever the insets' rounding.
  if (contentOffset == zeroOffset) return 0;
  // PrepareRotateCollectionView makes zeroOffset + leftInset equal 45 cell widths, the place of 0
  // degrees on a scale that starts at -45.
  return finiteOr((contentOffset + leftInset) * kCells / kContentWidth - 45, 0);
}

double RotationWheel::offsetForAngle(double degrees) const {
  // Returns the very value angleDegrees compares with, so 0 degrees survives the round trip
  // exactly.
  if (degrees == 0) return zeroOffset;
  return (degrees + 45) * kContentWidth / kCells - leftInset;
}

double RotationWheel::snappedTarget(double target) const {
  // So a fling never passes through 0 degrees.
  const double aim = target - zeroOffset, now = contentOffset - zeroOffset;
  // A target within a third of a cell of zero, or on the other side of zero from the present
  // offset, stops at zero. From zero itself the product is 0, so the wheel can leave in either
  // direction.
  if (std::fabs(aim) <= kCellWidth / 3 || aim * now < 0) return zeroOffset;
  return clampedOffset(target);
}

double RotationWheel::clampedOffset(double offset) const {
  // std::clamp needs its upper bound to be no lower than its lower one, hence the inner max.
  return std::clamp(offset, minimumOffset(), std::max(minimumOffset(), maximumOffset()));
}

img::Rect CropScrollView::imageViewFrame() const {
  const img::Size view = imageViewSize();
  // A side shorter than the bounds is centred, a longer one starts at 0: a view 200 wide in bounds
  // of 300 starts at 50.
  return {view.width < bounds.width ? (bounds.width - view.width) / 2 : 0,
          view.height < bounds.height ? (bounds.height - view.height) / 2 : 0, view.width, view.height};
}

img::Point CropScrollView::maximumOffset() const {
  return {contentSize.width + insetX - bounds.width, contentSize.height + insetY - bounds.height};
}

img::Point CropScrollView::clampedOffset(img::Point offset) const {
  const img::Point low = minimumOffset(), high = maximumOffset();
  return {std::clamp(offset.x, low.x, std::max(low.x, high.x)), std::clamp(offset.y, low.y, std::max(low.y, high.y))};
}

img::Point CropScrollView::centredOffset() const {
  const img::Rect view = imageViewFrame();
  // A view 500 wide in bounds of 300 gives 0 + 250 - 150 = 100; a view smaller than the bounds
  // gives 0, as its frame is already centred.
  return {view.x + view.width / 2 - bounds.width / 2, view.y + view.height / 2 - bounds.height / 2};
}

// Finds the largest x:y frame inside the bounds by filling one side and shrinking if the other
// overflows. For 4:3 in 300 x 200, the full width needs a height of 225, so the height becomes 200
// and the width about 266.7.
img::Size cropGridProportions(double x, double y, img::Size bounds, CropLayout layout) {
  const double W = bounds.width, H = bounds.height, d = x / y;
  double w = W, h = H;
  if (x > y)
    h = w / d;
  else if (x < y)
    w = d * h;
  else
    w = h = layout == CropLayout::Tablet ? std::min(W, H) : W;
  if (h > H || w > W) {
    // A square counts as wide, so that the phone's full-width square also stays inside a
    // bounds wider than high.
    if (w >= h) {
      if (h > H) h = H, w = d * h;
      if (w > W) w = W, h = w / d;
    } else {
      if (w > W) w = W, h = w / d;
      if (h > H) h = H, w = d * h;
    }
  }
  return {w, h};
}

// Finds the enlargement at which the visible photo covers the turned frame's bounding box. For a
// 400 x 300 frame at 30 degrees, with bounds and view of that size, the box is about 496 x 460.
// The width's factor 1.241 gives a height of only 372, so the height's factor 1.533 is taken.
// Sides are compared as whole pixels, so floating-point noise does not decide the case.
RotatedFraming rotatedFraming(double angle, img::Size frame, img::Size bounds, img::Size imageView) {
  const double sine = std::fabs(std::sin(angle)), cosine = std::fabs(std::cos(angle));
  const double w = frame.width, h = frame.height;
  const double extentWidth = sine * h + cosine * w, extentHeight = cosine * h + sine * w;
  RotatedFraming f;
  f.width = std::round(extentWidth);
  f.height = std::round(extentHeight);
  const double m = std::min(bounds.width, imageView.width), g = std::min(bounds.height, imageView.height);
  const double X = finiteOr(extentWidth / m, 1), Y = finiteOr(extentHeight / g, 1);
  if (f.width == std::round(X * m) && f.height <= std::round(X * g))
    f.scale = float(X);
  else if (f.width <= std::round(Y * m) && std::round(Y * g) == f.height)
    f.scale = float(Y);
  else
    f.scale = 1;
  return f;
}

// A fixed frame must be covered, so the larger factor wins; without one the whole photo must fit,
// so the smaller wins. A 4000 x 3000 photo with a 400 x 400 frame and bounds gives 0.133 against
// 0.1.
double minimumZoomFor(bool fixedFrame, img::Size frame, img::Size bounds, img::Size image) {
  if (fixedFrame) return std::max(frame.width / image.width, frame.height / image.height);
  return std::min(bounds.width / image.width, bounds.height / image.height);
}

CropGeometry cropGeometryFor(const PanelCrop& c) {
  const double z = c.zoom, s = c.scale, t = c.angle;
  const double sw = c.bounds.width, sh = c.bounds.height, w = c.frame.width, h = c.frame.height;
  // The offset measured from the image view, which is centred while it is the smaller.
  double ox = c.contentOffset.x, oy = c.contentOffset.y;
  if (sw - c.image.width * z >= 0) ox -= (sw - c.image.width * z) / 2;
  if (sh - c.image.height * z >= 0) oy -= (sh - c.image.height * z) / 2;
  // The frame's corner before the rotation, in the image view, y downwards.
  const double B = (sw - w / s) / 2 + ox, A = (sh - h / s) / 2 + oy;

  CropGeometry g;
  g.wasImageCroppedOrRotated = true;
  g.angleProperty = c.angle;
  g.angleScaleProperty = c.scale;
  g.manualScaleProperty = float(1 / z);
  // The size stays in the enlarged picture's pixels, so it is not divided by s as the corner and
  // centre are. A 400 x 300 frame at zoom 0.125 gives 3200 x 2399; parseCrop adds the missing row
  // back when it works out the centre.
  g.rectSizeProperty = {std::floor(w / z), std::floor(h / z) - 1};
  // The same corner measured from the bottom, then everything in the photo's pixels.
  const double bottom = c.image.height * z - h / s - A;
  g.xydProperty = {B / z, bottom / z};
  const img::Point centre{(B + w / s / 2) / z, (bottom + h / s / 2) / z};
  g.centrePointProperty = centre;
  const double dx = g.xydProperty.x - centre.x, dy = g.xydProperty.y - centre.y;
  // Turns the corner about the frame's centre, with y upwards; at angle 0 it equals xydProperty.
  g.drawAtPointProperty = {centre.x + dx * std::cos(t) - dy * std::sin(t), centre.y + dx * std::sin(t) + dy * std::cos(t)};
  return g;
}

QELCropRotate::QELCropRotate(CropLayout layout) : layout_(layout) {
  // Either twin's notification: the page posts the one of its present layout.
  auto& center = dispatch::NotificationCenter::defaultCenter();
  const auto shown = [this](const dispatch::Notification&) { cropResultShown_ = true; };
  observers_[0] = center.addObserver(kCropRotateNotification, shown);
  observers_[1] = center.addObserver(kCropRotateNotificationiPad, shown);
}

// Both callbacks capture this object, so they must be unregistered before it goes away.
QELCropRotate::~QELCropRotate() {
  auto& center = dispatch::NotificationCenter::defaultCenter();
  for (const auto token : observers_) center.removeObserver(token);
}

void QELCropRotate::PresentCropRotateView(img::Size imageSize, img::Size bounds, double wheelWidth) {
  shown_ = true;
  scroll_.imageSize = imageSize;
  // Only the first presentation resets the tool; later ones keep the ratio, angle and zoom.
  if (!wasCropRotatePresented_) {
    wasCropRotatePresented_ = true;
    scroll_.bounds = bounds;
    instrument_ = kCropInstrument;
    PrepareRotateCollectionView(wheelWidth);
    selectedRatio_.reset();
    isZoomFactorDirty_ = false;
    fitPhoto();
    return;
  }
  // The previous state, laid out for the present size.
  if (!(bounds == scroll_.bounds) || wheelWidth != wheel_.boundsWidth) redrawElements(bounds, wheelWidth);
  // The frame comes back if a ratio, an angle or a zoom by hand gives it something to show.
  showGrid(selectedRatio_.has_value() || GetAngle() != 0 || isZoomFactorDirty_);
}

void QELCropRotate::selectRatio(int index) {
  if (index < 0 || index >= int(kCropRatios.size())) return;
  // Choosing the selected ratio again clears it: an unturned photo goes back to being shown whole,
  // a turned one keeps a frame of its own proportions.
  if (selectedRatio_ == index) {
    selectedRatio_.reset();
    if (GetAngle() == 0) {
      fitPhoto();
    } else {
      SetCropGridToImageProportions(true);
      showGrid(true);
    }
    return;
  }
  // Set before the frame is computed, because on a tablet SetCropGridProportions looks for a
  // matching ratio while none is selected.
  selectedRatio_ = index;
  SetCropGridProportions(kCropRatios[std::size_t(index)].x, kCropRatios[std::size_t(index)].y);
  UpateZoomScale(true);
  UpdateScrollViewSettings(true);
  showGrid(true);
}

void QELCropRotate::SetCropGridProportions(double x, double y) {
  const img::Size frame = cropGridProportions(x, y, scroll_.bounds, layout_);
  croppedViewportWidth_ = frame.width;
  croppedViewportHeight_ = frame.height;
  if (layout_ == CropLayout::Tablet && !selectedRatio_) selectMatchingRatio();
}

void QELCropRotate::SetCropGridToImageProportions(bool recomputeZoom) {
  SetCropGridProportions(scroll_.imageSize.width, scroll_.imageSize.height);
  if (recomputeZoom) UpateZoomScale(true);
  UpdateScrollViewSettings(recomputeZoom);
}

void QELCropRotate::selectMatchingRatio() {
  // Cut, not rounded, to two decimals: a 4:3 photo's frame is "4:3".
  const auto cut = [](double ratio) { return std::trunc(ratio * 100); };
  const double frame = cut(croppedViewportWidth_ / croppedViewportHeight_);
  for (std::size_t i = 0; i < kCropRatios.size(); ++i)
    if (cut(double(kCropRatios[i].x) / kCropRatios[i].y) == frame) {
      selectedRatio_ = int(i);
      return;
    }
}

void QELCropRotate::PrepareRotateCollectionView(double wheelWidth) { PrepareRotateCollectionView(wheelWidth, 0); }

void QELCropRotate::PrepareRotateCollectionView(double wheelWidth, double angleDegrees) {
  wheel_.boundsWidth = wheelWidth;
  // These insets let the first and last cells reach the middle of the wheel. They and zeroOffset
  // must be set before offsetForAngle, which reads them.
  wheel_.leftInset = wheel_.rightInset = wheelWidth / 2 - RotationWheel::kCellWidth / 2;
  wheel_.zeroOffset = 45.5 * RotationWheel::kCellWidth - wheelWidth / 2;
  wheel_.contentOffset = wheel_.offsetForAngle(angleDegrees);
}

void QELCropRotate::wheelScrolled(double offset) {
  // The zero offset skips the clamp, so that angleDegrees still finds it equal and returns exactly
  // 0.
  wheel_.contentOffset = offset == wheel_.zeroOffset ? offset : wheel_.clampedOffset(offset);
  if (instrument_ != kRotateInstrument) return;
  if (selectedRatio_) {
    UpdateScrollViewSettings(false);
  } else {
    // The first turn of a photo shown whole recomputes the zoom so that the photo covers the new
    // frame; later turns find the grid visible and keep the zoom and position.
    SetCropGridToImageProportions(!gridVisible_);
    showGrid(true);
  }
}

double QELCropRotate::wheelDragEnded(double target) { return wheel_.snappedTarget(target); }

void QELCropRotate::wheelSettled() {
  // Once the wheel rests at 0 with no ratio and no zoom by hand, the frame would hold nothing the
  // user chose, so the whole photo is shown again.
  if (gridVisible_ && !selectedRatio_ && GetAngle() == 0 && !isZoomFactorDirty_) fitPhoto();
}

float QELCropRotate::GetAngle() const { return float(wheel_.angleDegrees() * kPi / 180); }

void QELCropRotate::scrollBy(img::Point screenDelta) {
  if (!scroll_.takesTouches) return;
  // The photo follows the pointer: the drag measured in the turned, enlarged view.
  const double t = scroll_.rotation, s = scroll_.scale;
  // Undoes the view's rotation and enlargement: at angle 0 and scale 2, a drag of 10 to the right
  // lowers the offset by 5.
  const double dx = (std::cos(t) * screenDelta.x + std::sin(t) * screenDelta.y) / s;
  const double dy = (-std::sin(t) * screenDelta.x + std::cos(t) * screenDelta.y) / s;
  scroll_.contentOffset = scroll_.clampedOffset({scroll_.contentOffset.x - dx, scroll_.contentOffset.y - dy});
}

void QELCropRotate::zoomBy(double factor) {
  // Written as a negation so that a NaN factor is refused along with zero and negative ones.
  if (!scroll_.takesTouches || !(factor > 0)) return;
  // Taken before the zoom changes, because the point is derived from the present zoom and offset.
  // It is put back last, once UpdateScrollViewSettings has set the insets that limit the offset.
  const img::Point underFrame = imagePointUnderFrame();
  const double zoom = std::clamp(scroll_.zoomScale * factor, scroll_.minimumZoomScale, scroll_.maximumZoomScale);
  if (zoom == scroll_.zoomScale) return;
  scroll_.zoomScale = zoom;
  isZoomFactorDirty_ = true;
  UpdateScrollViewSettings(false);
  putUnderFrame(underFrame);
}

RotatedFraming QELCropRotate::rotatedFraming() const {
  return orvane::rotatedFraming(GetAngle(), cropGrid(), scroll_.bounds, scroll_.imageViewSize());
}

void QELCropRotate::UpateZoomScale(bool fixedFrame) {
  const double minimum = minimumZoomFor(fixedFrame, cropGrid(), scroll_.bounds, scroll_.imageSize);
  // An empty photo or frame yields no usable zoom, so the previous limits and zoom stay.
  if (!(minimum > 0) || !std::isfinite(minimum)) return;
  scroll_.minimumZoomScale = float(minimum);
  // A small photo may need more than 3 to cover the frame: 100 pixels under a frame of 400 need 4,
  // and then the minimum and maximum coincide.
  scroll_.maximumZoomScale = std::max(3.0, scroll_.minimumZoomScale);
  scroll_.zoomScale = scroll_.minimumZoomScale;
  scroll_.takesTouches = fixedFrame;
  isZoomFactorDirty_ = false;
}

void QELCropRotate::UpdateScrollViewSettings(bool resetOffset) {
  const RotatedFraming f = rotatedFraming();
  const img::Size view = scroll_.imageViewSize();
  const double s = f.scale;
  // The insets let the frame reach every edge of the photo, never beyond.
  const auto inset = [s](double viewSide, double boundsSide, double extent) {
    // For a view of 800, bounds of 400 and an extent of 300 at scale 1, the inset is 200 - 150 =
    // 50, the margin between frame and bounds. A view too short for the frame gets none.
    return viewSide >= extent / s ? std::max(0.0, std::floor(std::min(viewSide, boundsSide) / 2 - extent / 2 / s)) : 0.0;
  };
  scroll_.insetX = inset(view.width, scroll_.bounds.width, f.width);
  scroll_.insetY = inset(view.height, scroll_.bounds.height, f.height);
  // The insets and this size must be in place before the offset below is clamped against them.
  scroll_.contentSize = {scroll_.bounds.width + std::max(0.0, view.width - scroll_.bounds.width),
                         scroll_.bounds.height + std::max(0.0, view.height - scroll_.bounds.height)};
  scroll_.rotation = GetAngle();
  scroll_.scale = s;
  // A new frame starts over the photo's middle.
  scroll_.contentOffset = resetOffset ? scroll_.centredOffset() : scroll_.clampedOffset(scroll_.contentOffset);
}

void QELCropRotate::fitPhoto() {
  // Sets the zoom first, as the view size used below depends on it; it also turns touches off and
  // clears the mark of a zoom by hand.
  UpateZoomScale(false);
  scroll_.rotation = 0;
  scroll_.scale = 1;
  scroll_.insetX = scroll_.insetY = 0;
  const img::Size view = scroll_.imageViewSize();
  scroll_.contentSize = {std::max(view.width, scroll_.bounds.width), std::max(view.height, scroll_.bounds.height)};
  CentreImage();
  showGrid(false);
}

void QELCropRotate::CentreImage() { scroll_.contentOffset = scroll_.centredOffset(); }

void QELCropRotate::showGrid(bool visible) { gridVisible_ = visible; }

// Gives the photo's point at the middle of the bounds, in photo pixels from the top left;
// putUnderFrame is the inverse, except that its clamp may stop short near an edge.
img::Point QELCropRotate::imagePointUnderFrame() const {
  const img::Rect view = scroll_.imageViewFrame();
  const double z = scroll_.zoomScale;
  return {(scroll_.bounds.width / 2 + scroll_.contentOffset.x - view.x) / z,
          (scroll_.bounds.height / 2 + scroll_.contentOffset.y - view.y) / z};
}

void QELCropRotate::putUnderFrame(img::Point imagePoint) {
  const img::Rect view = scroll_.imageViewFrame();
  const double z = scroll_.zoomScale;
  scroll_.contentOffset = scroll_.clampedOffset(
      {view.x + imagePoint.x * z - scroll_.bounds.width / 2, view.y + imagePoint.y * z - scroll_.bounds.height / 2});
}

CropGeometry QELCropRotate::currentCrop() const {
  CropGeometry g = cropGeometryFor({scroll_.imageSize, scroll_.zoomScale, scroll_.bounds, scroll_.contentOffset,
                                    cropGrid(), GetAngle(), float(scroll_.scale)});
  g.ratio = selectedRatio_ ? *selectedRatio_ : CropGeometry::kPhotoProportions;
  return g;
}

QELCropRotate::UseResult QELCropRotate::CropRotateUseButtonTouchUpInside() {
  // Cleared before the delegate is told, so a notification posted during that call still counts.
  cropResultShown_ = false;
  if (gridVisible_) {
    beforeUse_ = cropGeometry();
    storeGeometry(currentCrop());
    if (delegate_) delegate_->qelCropRotate(*this, true);
    return UseResult::Cropped;
  }
  if (wasImageCroppedOrRotated()) {
    beforeUse_ = cropGeometry();
    CropGeometry removed = beforeUse_;
    // Only the flag is cleared; the other values stay in the stored geometry. As after a crop, the
    // tool remains shown until finishUse.
    removed.wasImageCroppedOrRotated = false;
    storeGeometry(removed);
    if (delegate_) delegate_->qelCropRotate(*this, false);
    return UseResult::CropRemoved;
  }
  shown_ = false;
  return UseResult::Closed;
}

void QELCropRotate::finishUse() {
  cropResultShown_ = false;
  shown_ = false;
}

void QELCropRotate::revertUse() {
  // Relies on beforeUse_, which the Use button fills just before it stores. The tool stays shown,
  // so the user can go on from the same framing.
  storeGeometry(beforeUse_);
  cropResultShown_ = false;
}

void QELCropRotate::CropRotateCloseButtonTouchUpInside() { shown_ = false; }

void QELCropRotate::instrumentChanged(int tag) {
  if (tag == kCropInstrument || tag == kRotateInstrument) instrument_ = tag;
}

CropRotateOldState QELCropRotate::GetScrollViewOldState() const {
  return {croppedViewportWidth_, croppedViewportHeight_, scroll_.bounds.width, scroll_.bounds.height,
          scroll_.contentOffset};
}

void QELCropRotate::redrawElements(img::Size newBounds, double wheelWidth) {
  // The old frame, the point under it and the angle are read before the bounds and wheel change;
  // the angle is kept in degrees because its offset depends on the wheel's width.
  const CropRotateOldState old = GetScrollViewOldState();
  const img::Point underFrame = imagePointUnderFrame();
  const double angle = wheel_.angleDegrees();
  scroll_.bounds = newBounds;
  PrepareRotateCollectionView(wheelWidth, angle);
  if (!gridVisible_ || !(old.croppedViewportWidth > 0)) return fitPhoto();
  if (selectedRatio_)
    SetCropGridProportions(kCropRatios[std::size_t(*selectedRatio_)].x, kCropRatios[std::size_t(*selectedRatio_)].y);
  else
    SetCropGridProportions(scroll_.imageSize.width, scroll_.imageSize.height);
  // The zoom follows the frame, so that the same stretch of the photo fills it (the frame
  // shows width / (zoom x scale) of the photo, and the scale follows the zoom), and never
  // falls below what the new frame needs.
  const double minimum = minimumZoomFor(true, cropGrid(), scroll_.bounds, scroll_.imageSize);
  // Sets the limits directly, since UpateZoomScale would put the zoom back to its minimum and
  // forget that it was changed by hand.
  scroll_.minimumZoomScale = minimum;
  scroll_.maximumZoomScale = std::max(3.0, minimum);
  // A frame 300 wide at zoom 0.5 and scale 1 shows 600 photo pixels; a new frame of 450 then needs
  // zoom 0.75.
  const double stretch = old.croppedViewportWidth / (scroll_.zoomScale * scroll_.scale);
  // Zoom and scale depend on each other: UpdateScrollViewSettings derives the scale from the zoom
  // just set, and the next pass corrects the zoom with it.
  for (int pass = 0; pass < 3; ++pass) {
    scroll_.zoomScale = std::clamp(croppedViewportWidth_ / (stretch * scroll_.scale), minimum, scroll_.maximumZoomScale);
    UpdateScrollViewSettings(false);
  }
  putUnderFrame(underFrame);
}

bool QELCropRotate::wasImageCroppedOrRotated() const { return cropGeometry().wasImageCroppedOrRotated; }

CropGeometry QELCropRotate::cropGeometry() const {
  // The copy is made under the lock, so a reader never sees a geometry half written by
  // storeGeometry.
  std::lock_guard lock(storedMutex_);
  return stored_;
}

void QELCropRotate::storeGeometry(const CropGeometry& geometry) {
  std::lock_guard lock(storedMutex_);
  stored_ = geometry;
}

}  // namespace orvane
