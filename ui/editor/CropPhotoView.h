#pragma once
// The crop panel's photo under the crop frame: draws the crop tool's scroll view (the
// photo at its zoom and offset, turned and enlarged about the view's centre) with the
// still frame, its thirds and the dimmed outside over it, and forwards the pointer, the
// touchpad, touch and keys to the tool: a drag moves the photo, Ctrl + wheel, a pinch or
// + and - zoom it, a plain wheel or the arrow keys move it.
#include <QImage>
#include <QWidget>

#include "platform/image/Geometry.h"

namespace orvane {
class QELCropRotate;
}

namespace orvane::ui {

class CropPhotoView : public QWidget {
  Q_OBJECT
 public:
  CropPhotoView(QELCropRotate& tool, QWidget* parent = nullptr);

  // The photo, as a copy reduced for the whole view and at full size for close looks
  // (either may be null until it is made); `fullWidth` is the photo's width in pixels.
  void setPhoto(QImage reduced, QImage full, int fullWidth);
  // The crop tool's scroll view: the view less a margin, so that a frame never touches
  // the view's edges (the photo still shows beyond it, dimmed).
  img::Size scrollBounds() const;

 signals:
  // The user moved or zoomed the photo.
  void photoMoved();
  void sizeChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void paintFrame(QPainter& painter, const QRectF& frame) const;
  void move(QPointF delta);
  void zoom(double factor);

  QELCropRotate& tool_;
  QImage reduced_, full_;
  int fullWidth_ = 0;
  QPointF lastPointer_;
  bool dragging_ = false;
  double touchDistance_ = 0;
  QPointF touchCentre_;
};

}  // namespace orvane::ui
