/*
 * Paints a checkable button as a sliding switch, reading its checked, enabled and focus states
 * afresh at each paint; QAbstractButton does the toggling.
 */
#include "ui/output/ToggleSwitch.h"

#include <QPainter>

namespace orvane::ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  const double r = track.height() / 2;
  p.setPen(hasFocus() ? QPen(QColor("#E6E3E5"), 1.5) : Qt::NoPen);
  p.setBrush(isChecked() ? QColor("#4F5B6E") : QColor(74, 74, 74));
  p.drawRoundedRect(track, r, r);
  const double knob = track.height() - 4;
  // At 51 by 31 the track spans 1.5 to 49.5 and the knob is 24 wide, so x is 3.5 when off and 23.5
  // when on.
  const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? QColor("#F4F3F3") : QColor("#9A9A9A"));
  p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace orvane::ui
