/*
 * Turns pointer, mouse wheel and key input into offsets of the crop tool's wheel, and draws that
 * wheel. The tool holds the offset and the angle; this view keeps just the state of the gesture.
 * Movement goes through `scrollTo`, which updates the tool, repaints and emits `turned`. Gestures
 * end in `settle`, which asks the tool where to stop, glides there and then tells the tool that
 * the wheel has settled.
 */
#include "ui/editor/RotationWheelView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "editor/CropRotate.h"
#include "ui/kit/PageStack.h"

#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// How far a released wheel glides on: its speed times this (seconds).
constexpr double kGlideSeconds = 0.35;
constexpr int kGlideMs = 350;
// Wheel events carry no release here, so this long a pause after the last one counts as the end of
// the turn.
constexpr int kWheelRestMs = 250;

}  // namespace

RotationWheelView::RotationWheelView(QELCropRotate& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
  setObjectName("rotateCollectionView");
  setAccessibleName("Straightening wheel");
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(70);
  setCursor(Qt::SizeHorCursor);
  wheelRest_ = new QTimer(this);
  wheelRest_->setSingleShot(true);
  wheelRest_->setInterval(kWheelRestMs);
  connect(wheelRest_, &QTimer::timeout, this, [this] { settle(tool_.wheel().contentOffset); });
  describeAngle();
}

void RotationWheelView::scrollTo(double offset) {
  tool_.wheelScrolled(offset);
  describeAngle();
  update();
  emit turned();
}

void RotationWheelView::settle(double target) {
  glide_.stop();
  // The tool decides the resting offset, which may differ from `target`. It must be asked before
  // the glide starts, since the glide needs its end point.
  const double stop = tool_.wheelDragEnded(target);
  const double from = tool_.wheel().contentOffset;
  // `turned` goes out a second time after `wheelSettled`, so listeners also see the state the tool
  // has once it is at rest.
  const auto rest = [this, stop] {
    scrollTo(stop);
    tool_.wheelSettled();
    emit turned();
  };
  // A stop less than half a point away isn't worth a glide; `rest` then runs before `settle`
  // returns.
  if (!PageStack::animationsEnabled() || std::fabs(stop - from) < 0.5) return rest();
  glide_.run(from, stop, kGlideMs, QEasingCurve::OutCubic, [this](double offset) { scrollTo(offset); }, rest);
}

// True also during the pause after a mouse wheel turn, when nothing moves but the final snap is
// still to come.
bool RotationWheelView::settling() const { return glide_.isRunning() || wheelRest_->isActive(); }

void RotationWheelView::describeAngle() {
  setAccessibleDescription(QString("%1 degrees").arg(tool_.wheel().angleDegrees(), 0, 'f', 1));
}

void RotationWheelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const ThemeColours& colours = themeColours();
  painter.fillRect(rect(), colours.panel);
  const RotationWheel& wheel = tool_.wheel();
  const double middle = width() / 2.0;
  const double ticksTop = 30;

  QFont angleFont = font();
  angleFont.setPointSizeF(angleFont.pointSizeF() * 1.15);
  angleFont.setWeight(QFont::DemiBold);
  painter.setFont(angleFont);
  painter.setPen(colours.ink);
  const double angle = wheel.angleDegrees();
  // Small angles are shown as plain zero; otherwise -0.04 would read "-0.0".
  painter.drawText(QRectF(0, 2, width(), 24), Qt::AlignCenter,
                   QString::number(std::fabs(angle) < 0.05 ? 0.0 : angle, 'f', 1) + QChar(0x00B0));

  QFont labelFont = font();
  labelFont.setPointSizeF(labelFont.pointSizeF() * 0.8);
  painter.setFont(labelFont);
  for (int k = 0; k < RotationWheel::kCells; ++k) {
    // The centre of cell k in view coordinates. The margin of 30 in the next line keeps labels,
    // which reach 20 to each side, until they have left the view completely.
    const double x = k * RotationWheel::kCellWidth + RotationWheel::kCellWidth / 2 - wheel.contentOffset;
    if (x < -30 || x > width() + 30) continue;
    // Ticks fade towards the ends of the wheel.
    const double fade = std::clamp(1.0 - std::fabs(x - middle) / (middle + 1), 0.15, 1.0);
    const bool labelled = k % 5 == 0;
    QColor tick = colours.ink;
    tick.setAlphaF(float(fade));
    painter.setPen(QPen(tick, labelled ? 1.6 : 1));
    painter.drawLine(QPointF(x, ticksTop), QPointF(x, ticksTop + (labelled ? 16 : 9)));
    // Cell 45 is 0 degrees, so cell 0 is labelled -45 and cell 90 is labelled 45.
    if (labelled)
      painter.drawText(QRectF(x - 20, ticksTop + 18, 40, 16), Qt::AlignCenter, QString(" %1").arg(k - 45) + QChar(0x00B0));
  }
  painter.setPen(QPen(colours.active, 2.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(middle, ticksTop - 4), QPointF(middle, ticksTop + 20));
  if (hasFocus()) {
    painter.setPen(QPen(colours.active, 1.5, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
  }
}

void RotationWheelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit widthChanged();
}

void RotationWheelView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  glide_.stop();
  dragging_ = true;
  pressX_ = lastX_ = event->position().x();
  // Moves are measured from this offset and the press position rather than from the previous move,
  // so rounding can't add up during a drag.
  pressOffset_ = tool_.wheel().contentOffset;
  velocity_ = 0;
  sinceMove_.start();
}

void RotationWheelView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  // The ticks follow the pointer.
  const double x = event->position().x();
  // The floor of one millisecond avoids dividing by zero when two moves arrive together.
  const double seconds = std::max(0.001, sinceMove_.restart() / 1000.0);
  // A smoothed speed in points per second, positive when the pointer goes left, as the offset then
  // grows. Moving 4 points left in 10 ms from rest gives 0.7 * 400 = 280, and letting go at that
  // speed aims 280 * 0.35 = 98 points further.
  velocity_ = 0.7 * (-(x - lastX_) / seconds) + 0.3 * velocity_;
  lastX_ = x;
  scrollTo(pressOffset_ - (x - pressX_));
}

void RotationWheelView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  if (sinceMove_.elapsed() > 80) velocity_ = 0;  // held still before letting go
  settle(tool_.wheel().contentOffset + velocity_ * kGlideSeconds);
}

void RotationWheelView::wheelEvent(QWheelEvent* event) {
  glide_.stop();
  // A horizontal pixel delta is used as it is, with its sign reversed like a drag. Otherwise one
  // notch of 120 units turns the wheel by one cell.
  const double delta = event->pixelDelta().x() != 0 ? -double(event->pixelDelta().x())
                                                    : event->angleDelta().y() / 120.0 * RotationWheel::kCellWidth;
  scrollTo(tool_.wheel().contentOffset + delta);
  // Each event restarts the timer, so the snap waits until the turning has stopped.
  wheelRest_->start();
  event->accept();
}

void RotationWheelView::step(double points) { settle(tool_.wheel().contentOffset + points); }

void RotationWheelView::keyPressEvent(QKeyEvent* event) {
  const double cell = RotationWheel::kCellWidth;
  // Shift refines the arrow keys only; the page keys ignore it.
  const double fine = event->modifiers() & Qt::ShiftModifier ? 0.1 : 1;
  switch (event->key()) {
    case Qt::Key_Left: return step(-cell * fine);
    case Qt::Key_Right: return step(cell * fine);
    case Qt::Key_PageDown: return step(-5 * cell);
    case Qt::Key_PageUp: return step(5 * cell);
    case Qt::Key_Home: return settle(tool_.wheel().zeroOffset);
    default: return QWidget::keyPressEvent(event);
  }
}

}  // namespace orvane::ui
