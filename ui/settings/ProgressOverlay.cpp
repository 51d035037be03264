/*
 * Covers its parent with a dimmed ground and a turning clock, and swallows mouse, wheel, key and
 * touch input. apply() takes over the visibility, the dimming flag and the clock from the rules'
 * state, while fade() moves dimAlpha_ over time, and paintEvent() draws from both. To fade in,
 * call apply() first, because fade() reads the dimming flag it sets.
 */
#include "ui/settings/ProgressOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

#include "ui/kit/PageStack.h"

namespace orvane::ui {

ProgressOverlay::ProgressOverlay(QWidget* parent)
    : QWidget(parent), minutes_(spin(kMinutesHandPeriod)), hours_(spin(kHoursHandPeriod)) {
  setObjectName("uiDisablerView");
  setAccessibleName("Deleting your account");
  setFocusPolicy(Qt::StrongFocus);
  hide();
}

QVariantAnimation* ProgressOverlay::spin(double seconds) {
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(double(kClockTurn));
  // Rounded, not cut off, so that a product just under a whole number does not lose a millisecond:
  // 1.1 s gives 1100.
  animation->setDuration(int(std::lround(seconds * 1000)));
  animation->setLoopCount(-1);
  connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
  return animation;
}

void ProgressOverlay::apply(const orvane::ProgressOverlay& state) {
  setVisible(!state.hidden);
  // A hidden state ends here, so the dimming and hand flags keep their last values.
  if (state.hidden) return;
  raise();
  // Key events go to the widget with focus, so the overlay must hold it to catch them.
  setFocus();
  dimmed_ = state.dimmed;
  handsVisible_ = !state.handsHidden;
  if (state.clockRunning) {
    if (minutes_->state() != QAbstractAnimation::Running) minutes_->start();
    if (hours_->state() != QAbstractAnimation::Running) hours_->start();
  }
  update();
}

void ProgressOverlay::fade(bool in, double seconds, std::function<void()> done) {
  // A fade in without dimming also aims at 0: the overlay then blocks input without darkening the
  // page.
  const double target = in && dimmed_ ? 0.5 : 0.0;
  if (!PageStack::animationsEnabled() || seconds <= 0) {
    dimAlpha_ = target;
    update();
    // `done` runs from the event loop here too, so callers see it after fade() has returned, with
    // or without animation. It is dropped if the overlay is destroyed first.
    QTimer::singleShot(0, this, std::move(done));
    return;
  }
  auto* animation = new QVariantAnimation(this);
  // Starting from the current alpha avoids a jump when the last fade stopped part of the way.
  animation->setStartValue(dimAlpha_);
  animation->setEndValue(target);
  animation->setDuration(int(seconds * 1000));
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    dimAlpha_ = v.toDouble();
    update();
  });
  connect(animation, &QVariantAnimation::finished, this, std::move(done));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

int ProgressOverlay::minutesPeriodMs() const { return minutes_->duration(); }
int ProgressOverlay::hoursPeriodMs() const { return hours_->duration(); }
bool ProgressOverlay::clockRunning() const { return minutes_->state() == QAbstractAnimation::Running; }

// Every input stays here while the overlay is up.
bool ProgressOverlay::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      // Accepting keeps the event from passing on to the page beneath. Key presses also skip
      // QWidget::event(), so Tab does not move the focus away.
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // At the full dimming of 0.5 this is lround(127.5), an alpha of 128.
  painter.fillRect(rect(), QColor(0, 0, 0, int(std::lround(dimAlpha_ * 255))));
  if (!handsVisible_) return;
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  constexpr double radius = 28;
  painter.setPen(QPen(QColor("#E6E3E5"), 2.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
  // A hand at angle 0 points up; the rotation turns it clockwise, as a clock's.
  const auto hand = [&](double angle, double length, double width) {
    painter.save();
    painter.translate(centre);
    // The animated angle is in radians and QPainter wants degrees: π/2 becomes 90, which turns the
    // upright hand to the right.
    painter.rotate(angle * 180 / M_PI);
    painter.setPen(QPen(QColor("#E6E3E5"), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, 0), QPointF(0, -length));
    painter.restore();
  };
  hand(hours_->currentValue().toDouble(), radius * 0.5, 3);
  hand(minutes_->currentValue().toDouble(), radius * 0.8, 2);
}

}  // namespace orvane::ui
