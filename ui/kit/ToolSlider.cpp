/*
 * Maps values to places along the track and back, and turns mouse and key input into value changes
 * with their own signals. User input goes through moveTo, which emits moved after the base class's
 * valueChanged; a plain setValue emits valueChanged alone. A left press sets dragging_, and
 * without it moves and releases are ignored. Painting and hit testing share the same inset at both
 * ends, so a dragged thumb stays under the pointer.
 */
#include "ui/kit/ToolSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/shell/Theme.h"

namespace orvane::ui {

ToolSlider::ToolSlider(QWidget* parent) : QAbstractSlider(parent) {
  setOrientation(Qt::Horizontal);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  labelFont_.setPixelSize(11);
  labelFont_.setWeight(QFont::Light);
  connect(this, &QAbstractSlider::valueChanged, this, qOverload<>(&QWidget::update));
}

void ToolSlider::initLabel(const QString& text) {
  label_ = text;
  update();
}

void ToolSlider::setLabelFont(const QFont& font) {
  labelFont_ = font;
  update();
}

void ToolSlider::setTrack(Track track) {
  track_ = track;
  update();
}

void ToolSlider::displayCenterMark(bool shown, std::optional<int> position) {
  markShown_ = shown;
  mark_ = position;
  update();
}

// The middle is worked out at each call, so it follows a changed range. Integer division drops the
// half: 0 to 25 gives 12.
int ToolSlider::centreMarkPosition() const { return mark_.value_or((minimum() + maximum()) / 2); }

// With width 225 and range 0 to 100, 200 px are usable and value 25 lies at 12.5 + 50 = 62.5. An
// empty range counts as a span of 1, which avoids a division by zero and puts the thumb at the
// left end.
double ToolSlider::xForValue(double value) const {
  const double span = std::max(1, maximum() - minimum());
  const double usable = std::max(0.0, width() - 2 * kThumbRadius);
  return kThumbRadius + (value - minimum()) / span * usable;
}

// The inverse, rounded to the nearest position: with the same width and range, x = 63.6 gives
// 25.55, so 26, and an x past the right end gives 100. The floor of 1 px keeps a very narrow
// slider from dividing by zero.
int ToolSlider::valueForX(double x) const {
  const double usable = std::max(1.0, width() - 2 * kThumbRadius);
  const double t = std::clamp((x - kThumbRadius) / usable, 0.0, 1.0);
  return minimum() + int(std::lround(t * (maximum() - minimum())));
}

double ToolSlider::trackY() const { return height() * 0.62; }

QSize ToolSlider::sizeHint() const { return {240, 44}; }
QSize ToolSlider::minimumSizeHint() const { return {120, 44}; }

void ToolSlider::paintEvent(QPaintEvent*) {
  const ThemeColours& colours = themeColours();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double y = trackY();
  const double left = kThumbRadius, right = width() - kThumbRadius;
  const double thumb = xForValue(value());

  // The label at the right end, above the track.
  p.setFont(labelFont_);
  p.setPen(colours.quietInk);
  // The box ends 10 px above the track, just over the thumb's drawn radius of 9.5, so the thumb
  // passes below the text.
  p.drawText(QRectF(width() - 70 - kThumbRadius / 2, y - 30, 70, 20), Qt::AlignRight | Qt::AlignVCenter, label_);

  const QColor filled = isEnabled() ? colours.active : colours.faintInk;
  // A shown mark takes precedence over track_. The filled line runs either way: on -100 to 100
  // with the mark at 0, value -40 fills from the mark back to the left.
  if (markShown_) {
    // The slider's own track: a hairline across, filled from the mark to the thumb, the dot.
    const double mark = xForValue(centreMarkPosition());
    p.setPen(QPen(colours.hairline, 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.setPen(QPen(filled, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(mark, y), QPointF(thumb, y));
    p.setPen(Qt::NoPen);
    p.setBrush(filled);
    p.drawEllipse(QPointF(mark, y), 2.5, 2.5);
  } else if (track_ == Track::TransparentGrey) {
    p.setPen(QPen(colours.hairline, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left, y), QPointF(right, y));
  } else {
    p.setPen(QPen(colours.hairline, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(thumb, y), QPointF(right, y));
    p.setPen(QPen(filled, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(left, y), QPointF(thumb, y));
  }

  // The thumb with a soft shadow under it, and the focus ring while the keyboard has it.
  const double r = kThumbRadius - 3;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 28));
  p.drawEllipse(QPointF(thumb, y + 1), r + 1, r + 1);
  p.setPen(QPen(QColor(0, 0, 0, 45), 1));
  p.setBrush(isEnabled() ? QColor(Qt::white) : colours.panel);
  p.drawEllipse(QPointF(thumb, y), r, r);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colours.active, 1.5, Qt::DotLine));
    p.drawEllipse(QPointF(thumb, y), kThumbRadius + 1, kThumbRadius + 1);
  }
}

// Clamping comes before the comparison, so dragging on past an end reports nothing more.
void ToolSlider::moveTo(int v) {
  v = std::clamp(v, minimum(), maximum());
  if (v == value()) return;
  setValue(v);
  emit moved(value());
}

void ToolSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractSlider::mousePressEvent(event);
  dragging_ = true;
  setSliderDown(true);
  // Sent before the thumb jumps to the pointer, so listeners get the value the drag started from.
  emit touchDown(value());
  moveTo(valueForX(event->position().x()));
  event->accept();
}

void ToolSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return event->ignore();
  moveTo(valueForX(event->position().x()));
  event->accept();
}

void ToolSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return event->ignore();
  moveTo(valueForX(event->position().x()));
  // The drag state is cleared before touchUp, so its listeners already find isSliderDown() false.
  dragging_ = false;
  setSliderDown(false);
  emit touchUp(value(), true);
  event->accept();
}

void ToolSlider::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  // The second press of a double-click: the reset, and the press the release ends.
  dragging_ = true;
  setSliderDown(true);
  emit touchDown(value());
  emit doubleClicked();
  event->accept();
}

void ToolSlider::keyPressEvent(QKeyEvent* event) {
  const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const int before = value();
      moveTo(value() + (event->key() == Qt::Key_Up ? step : -step));
      // At 95 of 100, Shift+Up stops at 100 and reports it; a further Up changes nothing, so no
      // release is sent.
      if (value() != before) emit touchUp(value(), false);
      return event->accept();
    }
    case Qt::Key_Delete:
    // This only asks: the value stays until a listener sets it.
    case Qt::Key_Backspace: emit resetRequested(); return event->accept();
    default: return event->ignore();  // Left and Right move along the strip beside it
  }
}

// The base class would change the value; an ignored event goes on to the parent, such as a
// scrolling area.
void ToolSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }

}  // namespace orvane::ui
