/*
 * Turns wheel, touchpad, touch, mouse and key input into pinches and pans with Began, Changed and
 * Ended phases, and hands them to the image processing manager, which gets this object as the
 * views to act on. Scales and translations are totals since Began, not steps. Each phase first
 * passes gestureEvent(), which measures the photo and may refuse it. Rendered regions come back
 * through presentZoomFrame() and are dropped if their request is not newer than the last gesture;
 * staleUpTo_ and zoomFrameCurrent_ carry that knowledge between gestures, frames and compare.
 */
#include "ui/editor/ViewportZoomController.h"

#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

#include "editor/EditorSession.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/PipelineStateManager.h"
#include "ui/editor/RenderView.h"
#include "ui/kit/PageStack.h"

namespace orvane::ui {
namespace {

// A wheel's or touchpad's run of events counts as one gesture until it pauses this long.
constexpr int kWheelGestureEndMs = 200;
// One notch of Ctrl + wheel, and one press of Ctrl + plus.
constexpr double kWheelNotchZoom = 1.2;
constexpr double kKeyZoom = 1.25;

ImageProcessingManager& manager() { return sharedImageProcessingManager(); }

// Mixes each of the six numbers on its own: a scale going from 1 to 3 stands at 2 when k is 0.5.
img::AffineTransform between(const img::AffineTransform& from, const img::AffineTransform& to, double k) {
  const auto mix = [k](double a, double b) { return a + (b - a) * k; };
  return {mix(from.a, to.a), mix(from.b, to.b), mix(from.c, to.c), mix(from.d, to.d), mix(from.tx, to.tx), mix(from.ty, to.ty)};
}

}  // namespace

ViewportZoomController::ViewportZoomController(QWidget* viewPort, RenderView* mainView, RenderView* zoomView,
                                               EditorSession& session, PipelineStateManager& state)
    : QObject(viewPort), viewPort_(viewPort), mainView_(mainView), zoomView_(zoomView), session_(session), state_(state) {
  viewPort->installEventFilter(this);
  // Without this attribute Qt does not deliver touch events to the widget, and touch() would have
  // nothing to work on.
  viewPort->setAttribute(Qt::WA_AcceptTouchEvents);
  for (QTimer** timer : {&wheelPinchEnd_, &wheelPanEnd_}) {
    *timer = new QTimer(this);
    (*timer)->setSingleShot(true);
    (*timer)->setInterval(kWheelGestureEndMs);
  }
  // Wheel events carry no reliable end of their own, so a timer that runs out supplies the Ended
  // phase with the last total.
  connect(wheelPinchEnd_, &QTimer::timeout, this, [this] { handlePinch(GesturePhase::Ended, wheelScale_); });
  connect(wheelPanEnd_, &QTimer::timeout, this, [this] { handlePan(GesturePhase::Ended, wheelPan_); });
}

ViewportZoomController::~ViewportZoomController() = default;

void ViewportZoomController::refreshHiResSize() {
  // The settler runs before the measuring, which reads the viewport; the callers then use the size
  // and scale found here.
  if (settleViewport_) settleViewport_();
  hiResSize_ = manager().CropRotateThenUpdateHiResSizeThenSetViewportSizeAndVpRatioForPinch2Zoom(state_);
}

void ViewportZoomController::gestureMoved() {
  // Requests up to this count belong to the view before the gesture. With 7 made so far, a late
  // frame for request 7 is dropped and one for request 8 is accepted.
  staleUpTo_ = session_.requestsMade();
  zoomFrameCurrent_ = false;
}

bool ViewportZoomController::gestureEvent(GesturePhase phase) {
  // Every event of a gesture releases compare and measures the photo again first.
  if (!enabled_ || state_.unprocessedImageLarge.empty()) return false;
  emit gestureStarted();
  // A new gesture takes over the transform from wherever a running animation had brought it.
  if (phase == GesturePhase::Began) stopAnimation();
  refreshHiResSize();
  // With no measured width or scale the gesture is refused, so the handlers do not go on with a
  // zero ratio.
  return hiResSize_.width > 0 && state_.hiresToViewPortScale > 0;
}

void ViewportZoomController::handlePinch(GesturePhase phase, double scale) {
  if (!gestureEvent(phase)) return;
  // The mark is set before the manager runs, so that a frame it requests during this call counts
  // as newer than the mark.
  gestureMoved();
  manager().handlePinchInner(phase, scale, *this, state_, hiResSize_, state_.hiresToViewPortScale, state_.viewportSize);
  if (phase == GesturePhase::Ended && viewPort_)
    viewPort_->setCursor(state_.isPinch2ZoomEnabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ViewportZoomController::handlePan(GesturePhase phase, QPointF translation) {
  if (!gestureEvent(phase)) return;
  // A pan's Began leaves the region on show current, and so does any pan of a photo that is not
  // zoomed; a zoomed photo's region turns stale when the pan moves or ends.
  if (phase != GesturePhase::Began && state_.isPinch2ZoomEnabled) gestureMoved();
  manager().handlePanInner(phase, {translation.x(), translation.y()}, *this, state_, hiResSize_,
                           state_.hiresToViewPortScale);
}

// Plays a whole pinch in one call, so the keys take the same path through the manager as fingers
// do. Ended repeats the factor because each phase carries the total.
void ViewportZoomController::stepZoom(double factor) {
  handlePinch(GesturePhase::Began, 1);
  handlePinch(GesturePhase::Changed, factor);
  handlePinch(GesturePhase::Ended, factor);
}

void ViewportZoomController::zoomIn() { stepZoom(kKeyZoom); }
// 1 / 1.25 is 0.8, so one step out cancels one step in as far as the factors go.
void ViewportZoomController::zoomOut() { stepZoom(1 / kKeyZoom); }

void ViewportZoomController::zoomToActualPixels() {
  if (!enabled_) return;
  refreshHiResSize();
  const double r = state_.hiresToViewPortScale;
  if (!(r > 0)) return;
  // One photo pixel on each pixel of the drawable: zoom x r = 1.
  stepZoom(1 / r / state_.mtkViewPinchMem);
}

// The zoom state is reset at once and only the picture glides back, so code that asks the state
// during the animation already finds it unzoomed. The old region is hidden first because it would
// cover the moving main view.
void ViewportZoomController::zoomToFit() {
  if (!enabled_) return;
  emit gestureStarted();
  stopAnimation();
  gestureMoved();
  setZoomViewHidden(true);
  manager().resetPinchToZoomState(state_);
  animateMainTransform(img::AffineTransform::identity(), {});
  if (viewPort_) viewPort_->unsetCursor();
}

void ViewportZoomController::reset() {
  // A running animation must stop first, or its next step would overwrite the identity transform
  // set below.
  stopAnimation();
  gestureMoved();
  manager().resetPinchToZoomState(state_);
  setMainTransform(img::AffineTransform::identity());
  setZoomViewHidden(true);
  if (viewPort_) viewPort_->unsetCursor();
}

bool ViewportZoomController::handleKey(QKeyEvent* event) {
  if (!enabled_ || !(event->modifiers() & Qt::ControlModifier)) return false;
  switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so Ctrl and that key zoom in without
    // Shift.
    case Qt::Key_Equal: return zoomIn(), true;
    case Qt::Key_Minus: return zoomOut(), true;
    case Qt::Key_0: return zoomToFit(), true;
    case Qt::Key_1: return zoomToActualPixels(), true;
    default: return false;
  }
}

// Picks the picture for one of three cases. Unzoomed, the working copy is returned as it is;
// zoomed with a current region, the unedited region fills the still view; otherwise the working
// copy is shown through the main view's transform.
img::Bitmap ViewportZoomController::beginCompare(RenderView& still) {
  // Set before anything else so that a frame arriving during compare is stored in the zoom view
  // without being shown.
  comparing_ = true;
  if (zoomView_) zoomView_->hide();
  if (!state_.isPinch2ZoomEnabled) return state_.unprocessedImage;
  const img::Bitmap region = session_.uneditedZoomedImage();
  if (zoomFrameCurrent_ && !region.empty()) {
    still.setFitsPicture(true);
    return region;
  }
  still.setViewTransform(transform_);
  return state_.unprocessedImage;
}

void ViewportZoomController::endCompare(RenderView& still) {
  comparing_ = false;
  // Both settings are undone whichever one beginCompare() made, since the zoom state may have
  // changed in between.
  still.setFitsPicture(false);
  still.setViewTransform(img::AffineTransform::identity());
  // A region that arrived during compare is revealed here; one made stale by a gesture stays
  // hidden.
  if (zoomFrameCurrent_ && zoomView_ && state_.isPinch2ZoomEnabled) zoomView_->show();
}

void ViewportZoomController::presentZoomFrame(img::Bitmap pixels, std::uint64_t request) {
  // The queued call moves the work to this object's thread, where the widgets may be touched. The
  // tests run there too, at delivery, so a gesture made while the frame was waiting still rejects
  // it.
  QMetaObject::invokeMethod(this, [this, pixels = std::move(pixels), request]() mutable {
    if (request <= staleUpTo_.load() || !state_.isPinch2ZoomEnabled || pixels.empty() || !zoomView_) return;
    zoomView_->present(std::move(pixels), request);
    zoomFrameCurrent_ = true;
    if (!comparing_) {
      zoomView_->show();
      zoomView_->raise();
    }
    emit zoomFrameShown();
  }, Qt::QueuedConnection);
}

bool ViewportZoomController::zoomViewShown() const { return zoomView_ && zoomView_->isVisible(); }

bool ViewportZoomController::animating() const { return animation_.isRunning(); }

ZoomView ViewportZoomController::mainView() const {
  ZoomView view;
  view.transform = transform_;
  // With the view gone the frame and drawable keep their default values, and the transform is
  // still reported.
  if (!mainView_) return view;
  view.frame = {double(mainView_->width()), double(mainView_->height())};
  const QSize drawable = mainView_->drawableSize();
  view.drawable = {double(drawable.width()), double(drawable.height())};
  view.screenScale = mainView_->devicePixelRatioF();
  return view;
}

void ViewportZoomController::setMainTransform(const img::AffineTransform& transform) {
  // The transform is kept here as well as in the view, since animations, compare and mainView()
  // all read this copy.
  transform_ = transform;
  if (mainView_) mainView_->setViewTransform(transform);
}

// Glides from the present transform to the given one. With animations turned off it jumps, and the
// completion runs before this call returns, so callers must be ready for both orders.
void ViewportZoomController::animateMainTransform(const img::AffineTransform& transform,
                                                  std::function<void()> completion) {
  stopAnimation();
  if (!PageStack::animationsEnabled()) {
    setMainTransform(transform);
    if (completion) completion();
    return;
  }
  // Read after the stop, so an interrupted animation continues from where it stood, without a
  // jump.
  const img::AffineTransform from = transform_;
  animation_.run(0, 1, int(kZoomAnimation.count()), QEasingCurve::InOutQuad,
                 [this, from, transform](double k) { setMainTransform(between(from, transform, k)); },
                 [this, transform, completion] {
                   // Lands exactly on the target, free of the rounding the mixing can leave.
                   setMainTransform(transform);
                   if (completion) completion();
                 });
}

// Without its completion: the next gesture commits afresh.
void ViewportZoomController::stopAnimation() { animation_.stop(); }

void ViewportZoomController::setZoomViewHidden(bool hidden) {
  // Hiding also makes the region stale, so endCompare() will not bring it back; showing does not
  // make it current, which takes a new frame.
  if (hidden) zoomFrameCurrent_ = false;
  if (zoomView_) zoomView_->setVisible(!hidden && !comparing_);
}

bool ViewportZoomController::eventFilter(QObject* watched, QEvent* event) {
  if (!enabled_ || watched != viewPort_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: return wheel(event), true;
    case QEvent::NativeGesture: {
      auto* gesture = static_cast<QNativeGestureEvent*>(event);
      if (gesture->gestureType() == Qt::ZoomNativeGesture) {
        // The first zoom event opens the pinch, so no separate begin event is needed.
        if (!nativePinching_) {
          nativePinching_ = true;
          nativeScale_ = 1;
          handlePinch(GesturePhase::Began, 1);
        }
        // Each event gives a relative change, so they multiply: two events of 0.1 make 1.1 x 1.1 =
        // 1.21.
        nativeScale_ *= 1 + gesture->value();
        handlePinch(GesturePhase::Changed, nativeScale_);
        return true;
      }
      if (gesture->gestureType() == Qt::EndNativeGesture && nativePinching_) {
        nativePinching_ = false;
        handlePinch(GesturePhase::Ended, nativeScale_);
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      dragStart_ = mouse->position();
      handlePan(GesturePhase::Began, {});
      if (state_.isPinch2ZoomEnabled) viewPort_->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      // Measured from the press and not from the last move, as handlePan() expects a total; a
      // missed move therefore costs nothing.
      handlePan(GesturePhase::Changed, static_cast<QMouseEvent*>(event)->position() - dragStart_);
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !dragging_) return false;
      dragging_ = false;
      handlePan(GesturePhase::Ended, mouse->position() - dragStart_);
      viewPort_->setCursor(state_.isPinch2ZoomEnabled ? Qt::OpenHandCursor : Qt::ArrowCursor);
      return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return touch(event), true;
    default: return QObject::eventFilter(watched, event);
  }
}

void ViewportZoomController::wheel(QEvent* event) {
  auto* w = static_cast<QWheelEvent*>(event);
  if (w->modifiers() & Qt::ControlModifier) {
    // An idle timer means that no wheel pinch is under way, so this event opens one; each further
    // event restarts the wait.
    if (!wheelPinchEnd_->isActive()) {
      wheelScale_ = 1;
      handlePinch(GesturePhase::Began, 1);
    }
    // Notches multiply and fractions of a notch count: a delta of 240 gives 1.2 x 1.2 = 1.44, and
    // -120 gives about 0.83.
    wheelScale_ *= std::pow(kWheelNotchZoom, w->angleDelta().y() / 120.0);
    handlePinch(GesturePhase::Changed, wheelScale_);
    wheelPinchEnd_->start();
    return;
  }
  // A touchpad's two-finger scroll (or a plain wheel) pans the zoomed photo.
  const QPointF delta =
      !w->pixelDelta().isNull() ? QPointF(w->pixelDelta()) : QPointF(w->angleDelta()) / 120.0 * 40;
  if (!wheelPanEnd_->isActive()) {
    wheelPan_ = {};
    handlePan(GesturePhase::Began, {});
  }
  wheelPan_ += delta;
  handlePan(GesturePhase::Changed, wheelPan_);
  wheelPanEnd_->start();
}

// Moves between pinch and pan as fingers come and go, closing one gesture with Ended before the
// next one begins. A cancelled touch ends its gesture like a lifted finger.
void ViewportZoomController::touch(QEvent* event) {
  auto* touch = static_cast<QTouchEvent*>(event);
  const auto& points = touch->points();
  const bool ending = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
  if (points.size() >= 2 && !ending) {
    // Two fingers pinch; a pan under way ends where it is.
    const QPointF a = points[0].position(), b = points[1].position();
    const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
    if (touchPanning_) {
      touchPanning_ = false;
      handlePan(GesturePhase::Ended, points[0].position() - touchStart_);
    }
    if (!touchPinching_) {
      touchPinching_ = true;
      // The floor of 1 keeps the divisions below from dividing by zero when both fingers start on
      // one spot.
      touchStartDistance_ = std::max(1.0, distance);
      handlePinch(GesturePhase::Began, 1);
    } else {
      handlePinch(GesturePhase::Changed, distance / touchStartDistance_);
    }
    // Kept for the Ended phase: once a finger has lifted there is no distance left to measure.
    // Fingers going from 100 to 150 points apart leave 1.5 here.
    nativeScale_ = distance / touchStartDistance_;
    return;
  }
  if (touchPinching_ && (ending || points.size() < 2)) {
    touchPinching_ = false;
    handlePinch(GesturePhase::Ended, nativeScale_);
    // The finger that stays down goes on as a pan from its present place, so the photo does not
    // jump.
    if (!ending && points.size() == 1) {
      touchPanning_ = true;
      touchStart_ = points[0].position();
      handlePan(GesturePhase::Began, {});
    }
    return;
  }
  if (points.empty()) return;
  const QPointF p = points[0].position();
  if (event->type() == QEvent::TouchBegin) {
    touchPanning_ = true;
    touchStart_ = p;
    handlePan(GesturePhase::Began, {});
  } else if (touchPanning_) {
    handlePan(ending ? GesturePhase::Ended : GesturePhase::Changed, p - touchStart_);
    if (ending) touchPanning_ = false;
  }
}

}  // namespace orvane::ui
