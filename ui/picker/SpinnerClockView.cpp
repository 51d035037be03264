/*
 * Draws a dimming layer with a clock on it and fades the two in together. alpha_ is the opacity of
 * the whole view; spin_ just asks for repaints, and paintEvent works out the hands from clock_, so
 * a late tick does not slow them.
 */
#include "ui/picker/SpinnerClockView.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "picker/PickerSettings.h"
#include "ui/kit/PageStack.h"

namespace orvane::ui {

SpinnerClockView::SpinnerClockView(QWidget* parent) : QWidget(parent) {
  setObjectName("spinnerClockView");
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  spin_.setInterval(16);
  connect(&spin_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  hide();
}

void SpinnerClockView::fadeIn(double seconds, std::function<void()> finished) {
  if (fade_) fade_->stop();
  show();
  raise();
  clock_.start();
  spin_.start();
  // Without a fade, finished runs inside this call, before fadeIn returns.
  if (!PageStack::animationsEnabled() || seconds <= 0) {
    alpha_ = 1;
    update();
    if (finished) finished();
    return;
  }
  fade_ = new QVariantAnimation(this);
  // Starts from the present alpha, so a fade begun halfway does not jump back to transparent.
  fade_->setStartValue(alpha_);
  fade_->setEndValue(1.0);
  fade_->setDuration(int(seconds * 1000));
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    alpha_ = value.toDouble();
    update();
  });
  connect(fade_, &QVariantAnimation::finished, this, [this, finished = std::move(finished)] {
    // The animation is still emitting its signal here, so its deletion waits for the event loop.
    fade_->deleteLater();
    fade_ = nullptr;
    alpha_ = 1;
    if (finished) finished();
  });
  fade_->start();
}

void SpinnerClockView::hideNow() {
  if (fade_) {
    // An animation stopped before its end does not emit finished, so the callback given to fadeIn
    // is not run.
    fade_->stop();
    fade_->deleteLater();
    fade_ = nullptr;
  }
  spin_.stop();
  alpha_ = 0;
  hide();
}

void SpinnerClockView::paintEvent(QPaintEvent*) {
  if (alpha_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(alpha_);
  painter.fillRect(rect(), QColor(0, 0, 0, 110));
  const double radius = 34;
  const QPointF centre = QRectF(rect()).center();
  painter.setPen(QPen(QColor(230, 227, 229), 3));
  painter.setBrush(QColor(18, 18, 15, 230));
  painter.drawEllipse(centre, radius, radius);
  const double seconds = clock_.isValid() ? clock_.elapsed() / 1000.0 : 0;
  const auto hand = [&](double turnSeconds, double length, double width) {
    // Subtracting a quarter turn puts zero at twelve o'clock. For a turn of 0.8 second, 1.0 second
    // is 1.25 turns; the 0.25 left points to three o'clock.
    const double angle = 2 * M_PI * std::fmod(seconds / turnSeconds, 1.0) - M_PI / 2;
    painter.setPen(QPen(QColor(230, 227, 229), width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(std::cos(angle), std::sin(angle)) * length);
  };
  hand(PickerSettings::kClockMinutesTurnSeconds, radius * 0.75, 3);
  hand(PickerSettings::kClockHoursTurnSeconds, radius * 0.5, 4);
}

}  // namespace orvane::ui
