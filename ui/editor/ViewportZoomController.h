#pragma once
// Zoom and pan of the editor's preview on the desktop. The render views as the zoom
// drives them: the main view's transform (drawn by the view, never rendered again while
// a gesture runs), its 0.3 s animations, and the zoom view, shown once the
// full-resolution region asked for is drawn and hidden by every gesture. And the inputs
// that become the zoom's pinches and pans: Ctrl + wheel, a touchpad pinch, a touch
// pinch, a drag with the left button or one finger, a touchpad's two-finger scroll (or a
// plain wheel), and the keys of the page (zoomIn, zoomOut, zoomToFit, zoomToActualPixels).
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <atomic>
#include <cstdint>
#include <functional>

#include "pipeline/ViewportZoom.h"
#include "platform/image/Bitmap.h"
#include "ui/kit/ValueAnimation.h"

class QKeyEvent;
class QTimer;
class QWidget;

namespace orvane {
class EditorSession;
class PipelineStateManager;
}  // namespace orvane

namespace orvane::ui {

class RenderView;

class ViewportZoomController : public QObject, public ZoomViews {
  Q_OBJECT
 public:
  ViewportZoomController(QWidget* viewPort, RenderView* mainView, RenderView* zoomView, EditorSession& session,
                         PipelineStateManager& state);
  ~ViewportZoomController() override;

  // Whether there is a photo to zoom (not a video, not a failed opening).
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // Runs each time before the zoom measures the photo against the viewport: the screen
  // applies there a resize of the image area that has not settled yet, so that a zoom
  // never starts from the size the viewport had before it.
  void setViewportSettler(std::function<void()> settle) { settleViewport_ = std::move(settle); }

  // A pinch with its scale since it began; a pan with its translation in viewport points
  // since it began.
  void handlePinch(GesturePhase phase, double scale);
  void handlePan(GesturePhase phase, QPointF translation);
  // The keys: a step in or out, the whole photo, one photo pixel per screen pixel.
  void zoomIn();
  void zoomOut();
  void zoomToFit();
  void zoomToActualPixels();
  // Back to the whole photo at once: the state reset, the views as they were.
  void reset();

  // The page's zoom keys (Ctrl + plus, minus, 0, 1); true when the key was one.
  bool handleKey(QKeyEvent* event);
  // Compare: the unedited picture the still view shows, set up to match what is seen
  // (the full-resolution region when it is drawn, else the working copy through the
  // zoom's transform), the zoom view out of the way; and back again.
  img::Bitmap beginCompare(RenderView& still);
  void endCompare(RenderView& still);

  // A finished zoom frame of render request `request`, from any thread.
  void presentZoomFrame(img::Bitmap pixels, std::uint64_t request);
  bool zoomViewShown() const;
  bool animating() const;

  // ZoomViews
  ZoomView mainView() const override;
  void setMainTransform(const img::AffineTransform& transform) override;
  void animateMainTransform(const img::AffineTransform& transform, std::function<void()> completion) override;
  void setZoomViewHidden(bool hidden) override;

 signals:
  // A pinch or a pan begins (compare is released first).
  void gestureStarted();
  // The zoom view shows a newly drawn region.
  void zoomFrameShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshHiResSize();
  bool gestureEvent(GesturePhase phase);
  void stepZoom(double factor);
  void wheel(QEvent* event);
  void touch(QEvent* event);
  void stopAnimation();
  void gestureMoved();

  QPointer<QWidget> viewPort_;
  QPointer<RenderView> mainView_, zoomView_;
  EditorSession& session_;
  PipelineStateManager& state_;
  bool enabled_ = false;
  std::function<void()> settleViewport_;
  img::Size hiResSize_;
  img::AffineTransform transform_;
  ValueAnimation animation_{this};
  // Zoom frames of requests made before the last gesture show a region no longer seen.
  std::atomic<std::uint64_t> staleUpTo_{0};

  bool zoomFrameCurrent_ = false;  // the zoom view shows the region now seen
  bool comparing_ = false;

  // Inputs in progress.
  bool dragging_ = false;
  QPointF dragStart_;
  double wheelScale_ = 1;
  QPointF wheelPan_;
  QTimer* wheelPinchEnd_ = nullptr;
  QTimer* wheelPanEnd_ = nullptr;
  double nativeScale_ = 1;
  bool nativePinching_ = false;
  bool touchPinching_ = false, touchPanning_ = false;
  double touchStartDistance_ = 0;
  QPointF touchStart_;
};

}  // namespace orvane::ui
