#pragma once
// A button with the pressed look: drawn at alpha 0.5 while the mouse button is down on
// it, 1.0 otherwise. The screen decides the alpha (its logic class keeps the state); this
// widget only draws what it is told.
#include <QPushButton>

class QGraphicsOpacityEffect;

namespace orvane::ui {

class PressableButton : public QPushButton {
  Q_OBJECT
 public:
  explicit PressableButton(QWidget* parent = nullptr);
  void setAlpha(double alpha);
  double alpha() const;

 signals:
  // The mouse button came up, over the button or elsewhere (released() only reports the
  // first).
  void mouseButtonUp();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QGraphicsOpacityEffect* effect_;
};

}  // namespace orvane::ui
