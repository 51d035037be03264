/*
 * Plays the save animation over the export panel: the strip leaves, a turning clock rises in, and
 * on success a tick takes its place. `start` comes first; then `finish` or `savedCallback` shows
 * the tick, or `abandon` brings the strip straight back. Steps are timed by `animate`, which
 * records them in `running_` so that a new start or an abandon can cancel them with their
 * callbacks. The clock's spin is kept apart in `spin_`, because it loops until `stopClock`.
 */
#include "ui/editor/SaveChoreography.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace orvane::ui {
namespace {

// Shared by all instances and read when an animation is created, so a change doesn't affect those
// already made. It scales durations and delays in `animate`, but not the clock's spin.
double gTimeScale = 1.0;

constexpr double kMinuteTurnSeconds = 1.1;
constexpr double kHourTurnSeconds = 13.2;

QColor activeColour() { return QColor("#4F5B6E"); }

}  // namespace

ClockIndicator::ClockIndicator(QWidget* parent) : QWidget(parent) {
  setObjectName("progressIndicator");
  setFixedSize(56, 56);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ClockIndicator::setHands(double minuteTurns, double hourTurns) {
  minute_ = minuteTurns;
  hour_ = hourTurns;
  update();
}

void ClockIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c = QRectF(rect()).center();
  const double r = std::min(width(), height()) / 2.0 - 3;
  p.setPen(QPen(activeColour(), 3));
  p.drawEllipse(c, r, r);
  const auto hand = [&](double turns, double length, double width) {
    // Zero turns points up and the angle grows clockwise; y grows downwards, hence the minus
    // before the cosine. A quarter turn gives (length, 0), which is three o'clock.
    const double a = turns * 2 * M_PI;
    p.setPen(QPen(activeColour(), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(std::sin(a) * length, -std::cos(a) * length));
  };
  hand(hour_, r * 0.5, 3);
  hand(minute_, r * 0.8, 2);
}

SavedTick::SavedTick(QWidget* parent) : QWidget(parent) {
  setObjectName("savedTick");
  setFixedSize(56, 56);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SavedTick::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(activeColour(), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // In the 56 x 56 widget the tick runs from (10, 28) down to about (23.7, 42) and up to (46, 14).
  const QRectF r = QRectF(rect()).adjusted(10, 14, -10, -14);
  p.drawPolyline(QPolygonF({QPointF(r.left(), r.center().y()), QPointF(r.left() + r.width() * 0.38, r.bottom()),
                            QPointF(r.right(), r.top())}));
}

SaveChoreography::SaveChoreography(QWidget* panel, QWidget* exportStrip, std::function<void(bool)> setButtonsEnabled,
                                   QObject* parent)
    : QObject(parent),
      panel_(panel),
      strip_(exportStrip),
      setButtonsEnabled_(std::move(setButtonsEnabled)),
      clock_(new ClockIndicator(panel)),
      tick_(new SavedTick(panel)) {
  fade(clock_, 0);
  fade(tick_, 0);
}

void SaveChoreography::setTimeScale(double scale) { gTimeScale = scale; }

QVariantAnimation* SaveChoreography::animate(double seconds, double delaySeconds, std::function<void(double)> step,
                                             std::function<void()> done, bool spring) {
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(int(std::lround(seconds * 1000 * gTimeScale)));
  // A spring with damping 0.5 overshoots once and settles.
  if (spring) animation->setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
  connect(animation, &QVariantAnimation::valueChanged, this, [step](const QVariant& v) { step(v.toDouble()); });
  // The last step is applied before `done`, so `done` starts from the end state.
  connect(animation, &QVariantAnimation::finished, this, [step, done] {
    step(1.0);
    if (done) done();
  });
  running_.append(animation);
  const int delay = int(std::lround(delaySeconds * 1000 * gTimeScale));
  // The animation is the timer's context: if it is deleted during the delay, it never starts. It
  // also deletes itself when it stops, which is why `running_` holds guarded pointers.
  QTimer::singleShot(delay, animation, [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
  return animation;
}

void SaveChoreography::removeRunning() {
  for (const QPointer<QVariantAnimation>& a : running_)
    if (a && a != spin_) {
      // Disconnected before stopping, so neither a further step nor `done` reaches this object
      // from a cancelled animation.
      a->disconnect(this);
      a->stop();
      a->deleteLater();
    }
  running_.clear();
  if (spin_) running_.append(spin_);
}

void SaveChoreography::placeCentre(QWidget* widget, double centreY) {
  widget->move(int((panel_->width() - widget->width()) / 2), int(std::lround(centreY - widget->height() / 2.0)));
  widget->raise();
}

// Reuses the widget's opacity effect, creating it the first time. At zero the widget is hidden
// altogether, not merely transparent.
void SaveChoreography::fade(QWidget* widget, double opacity) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
  widget->setVisible(opacity > 0);
}

void SaveChoreography::start(std::function<void()> then) {
  setButtonsEnabled_(false);
  // The old spin must be gone first, because `removeRunning` spares whatever `spin_` points to.
  stopClock();
  removeRunning();
  const double full = panel_->height();
  placeCentre(clock_, full + clock_->height() / 2.0);
  placeCentre(tick_, full + tick_->height() / 2.0);
  // The clock: one turn of the minute hand every 1.1 s, of the hour hand every 13.2 s.
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  // One loop is 13.2 s, which is exactly 12 minute turns and one hour turn, so both hands are
  // upright when it restarts and don't jump.
  spin_->setEndValue(kHourTurnSeconds);
  spin_->setDuration(int(kHourTurnSeconds * 1000));
  spin_->setLoopCount(-1);
  connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double seconds = v.toDouble();
    clock_->setHands(seconds / kMinuteTurnSeconds, seconds / kHourTurnSeconds);
  });
  spin_->start();
  const int stripHeight = strip_->height();
  const int stripTop = strip_->y();
  animate(0.5, 0, [this, stripTop, stripHeight](double t) {
    fade(strip_, 1 - t);
    strip_->move(strip_->x(), int(stripTop + (stripHeight / 2.0 - stripTop) * t));
  }, [this] { setButtonsEnabled_(false); });
  animate(0.5, 0.3, [this, full](double t) {
    // With a panel 200 high the 56-high clock starts centred at 228, just below the edge, and ends
    // at 100. The spring carries it a little past that before it comes back.
    placeCentre(clock_, full + clock_->height() / 2.0 + (full / 2 - full - clock_->height() / 2.0) * t);
    fade(clock_, t);
  }, [this, full, then] {
    // By now the strip has faded out; it is parked at the panel's lower edge, where the returning
    // animations begin. `then` runs here, about 0.8 s after the start, and not at all if the
    // sequence is cancelled before.
    strip_->move(strip_->x(), int(full));
    if (then) then();
  }, true);
}

void SaveChoreography::stopClock() {
  if (spin_) {
    spin_->stop();
    spin_->deleteLater();
    spin_ = nullptr;
  }
  fade(clock_, 0);
  placeCentre(clock_, panel_->height());
}

void SaveChoreography::finish(bool, std::function<void()> ended) { tickSequence(true, 0.5, std::move(ended)); }

void SaveChoreography::abandon() {
  // Cancels the pending steps first, so that a clock still rising can't show itself again or call
  // `then`.
  removeRunning();
  stopClock();
  setButtonsEnabled_(true);
  const double full = panel_->height();
  animate(0.5, 0, [this, full](double t) {
    fade(strip_, t);
    // In a panel 200 high, a strip of 80 goes from y = 200 to y = 60, which centres it.
    strip_->move(strip_->x(), int(full + (full / 2 - strip_->height() / 2.0 - full) * t));
  }, {}, true);
}

void SaveChoreography::savedCallback(bool error, std::function<void()> ended) {
  // On an error nothing is played and `ended` isn't called. After a success the strip stays away.
  if (!error) tickSequence(false, 0.3, std::move(ended));
}

void SaveChoreography::tickSequence(bool stripComesBack, double tickFadeSeconds, std::function<void()> ended) {
  const double full = panel_->height();
  // Starts from where the clock is now, so it leaves smoothly even if it hadn't reached the
  // middle.
  const double clockFrom = clock_->y() + clock_->height() / 2.0;
  animate(0.5, 0, [this, clockFrom](double t) {
    placeCentre(clock_, clockFrom + (clock_->height() / 2.0 - clockFrom) * t);
    fade(clock_, 1 - t);
  }, [this, ended] {
    // The hands keep turning while the clock fades; the spin ends only here. `ended` follows after
    // 0.5 s, before the tick has arrived.
    stopClock();
    if (ended) ended();
  });
  animate(0.5, 0.3, [this, full](double t) {
    placeCentre(tick_, full + (full / 2 + 10 - full) * t);
    fade(tick_, t);
  }, [this, full, stripComesBack, tickFadeSeconds] {
    // The tick arrives at 0.8 s and the buttons work from then on. Delays below count from this
    // moment: the tick leaves at 2.3 s and the strip, if wanted, returns at 2.6 s.
    setButtonsEnabled_(true);
    animate(tickFadeSeconds, 1.5, [this, full](double t) {
      placeCentre(tick_, full / 2 + 10 + (tick_->height() / 2.0 - full / 2 - 10) * t);
      fade(tick_, 1 - t);
    }, {});
    if (!stripComesBack) return;
    animate(0.5, 1.8, [this, full](double t) {
      fade(strip_, t);
      strip_->move(strip_->x(), int(full + (full / 2 - strip_->height() / 2.0 - full) * t));
    }, {}, true);
  }, true);
}

}  // namespace orvane::ui
