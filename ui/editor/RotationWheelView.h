#pragma once
// The crop panel's straightening wheel: the crop tool's 91 cells of a degree drawn as
// ticks under a still centre mark, a long labelled tick every five degrees. A drag
// scrolls it and, let go, it glides on and stops where the tool's snap rule says (never
// through 0 degrees); the mouse wheel and the keys turn it too (Left and Right a degree,
// with Shift a tenth of a cell, Page Up and Page Down five degrees, Home back to 0).
#include <QElapsedTimer>
#include <QWidget>

#include "ui/kit/ValueAnimation.h"

class QTimer;

namespace orvane {
class QELCropRotate;
}

namespace orvane::ui {

class RotationWheelView : public QWidget {
  Q_OBJECT
 public:
  RotationWheelView(QELCropRotate& tool, QWidget* parent = nullptr);

  // The wheel moved to `offset` or came to rest (also for tests).
  void scrollTo(double offset);
  void settle(double target);
  bool settling() const;

 signals:
  // The angle changed: the photo turns with it.
  void turned();
  void widthChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void step(double points);
  void describeAngle();

  QELCropRotate& tool_;
  bool dragging_ = false;
  double pressX_ = 0, pressOffset_ = 0;
  double velocity_ = 0, lastX_ = 0;
  QElapsedTimer sinceMove_;
  ValueAnimation glide_{this};
  QTimer* wheelRest_ = nullptr;
};

}  // namespace orvane::ui
