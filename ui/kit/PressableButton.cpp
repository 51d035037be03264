/*
 * Applies the alpha it is given through an opacity effect that lives as long as the button.
 */
#include "ui/kit/PressableButton.h"

#include <QGraphicsOpacityEffect>

namespace orvane::ui {

PressableButton::PressableButton(QWidget* parent) : QPushButton(parent), effect_(new QGraphicsOpacityEffect(this)) {
  effect_->setOpacity(1.0);
  setGraphicsEffect(effect_);
  setCursor(Qt::PointingHandCursor);
}

void PressableButton::setAlpha(double alpha) { effect_->setOpacity(alpha); }
double PressableButton::alpha() const { return effect_->opacity(); }

void PressableButton::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first, so released() and clicked() are emitted before mouseButtonUp().
  QPushButton::mouseReleaseEvent(event);
  emit mouseButtonUp();
}

}  // namespace orvane::ui
