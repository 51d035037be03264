/*
 * Turns clicks and keys into flips of the checked state and paints that state as a pill and knob.
 * User input ends in nextCheckState, which lets the base class flip and then emits switchFlipped
 * with the new state. setChecked does not pass through there, so it emits toggled alone.
 */
#include "ui/kit/ToggleSwitch.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/shell/Theme.h"

namespace orvane::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent), on_(themeColours().active), off_(themeColours().hairline), focus_(themeColours().active) {
  setCheckable(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setOnColour(const QColor& colour) {
  on_ = colour;
  update();
}

void ToggleSwitch::setOffColour(const QColor& colour) {
  off_ = colour;
  update();
}

void ToggleSwitch::setFocusColour(const QColor& colour) {
  focus_ = colour;
  update();
}

void ToggleSwitch::nextCheckState() {
  QAbstractButton::nextCheckState();
  emit switchFlipped(isChecked());
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event) {
  // Auto-repeats are left out, so holding Enter flips the switch once.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
    return click(), event->accept();
  QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (isDown()) p.setOpacity(0.5);
  const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double r = pill.height() / 2;
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? on_ : off_);
  p.drawRoundedRect(pill, r, r);
  // At 51 x 31 the pill is 49 x 29 and the knob 25 wide. The knob's left edge is at 3 when off and
  // at 23 when on, 2 px inside the pill either way.
  const double knob = pill.height() - 4;
  const double x = isChecked() ? pill.right() - 2 - knob : pill.left() + 2;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, pill.top() + 2, knob, knob));
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focus_, 1.5, Qt::DotLine));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r + 1, r + 1);
  }
}

}  // namespace orvane::ui
