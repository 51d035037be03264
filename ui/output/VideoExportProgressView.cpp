/*
 * Covers its parent with a dimming layer that shows a running clock, a percentage and a Cancel
 * button, and keeps input from the widgets below. One looping animation supplies the time for both
 * hands, while a separate fade drives the opacity through SetAlpha, which also decides when Cancel
 * appears. clockRect() is the shared anchor: painting, partial repaints and the button's place are
 * all worked out from it.
 */
#include "ui/output/VideoExportProgressView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "ui/kit/PageStack.h"
#include "ui/output/ExportArtwork.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

constexpr int kClockSize = 64;
constexpr int kFadeMs = 500;
const QColor kText("#E6E3E5");

}  // namespace

VideoExportProgressView::VideoExportProgressView(QWidget* editorMainView) : QWidget(editorMainView), fade_(this) {
  setObjectName("videoExportProgressView");
  setAccessibleName("Rendering video");
  setAccessibleDescription(percentage_);
  setFocusPolicy(Qt::StrongFocus);
  // A child widget is not resized along with its parent, so the parent's resize events are watched
  // instead; the parent must not be null.
  editorMainView->installEventFilter(this);
  setGeometry(editorMainView->rect());

  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("videoExportCancel");
  cancel_->setAccessibleName("Cancel the video export");
  cancel_->setCursor(Qt::PointingHandCursor);
  cancel_->setFont(qtFont("SourceSansPro-Regular", 16));
  cancel_->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                 " border-radius: 15px; padding: 4px 22px; }"
                                 "QPushButton:focus { background: rgba(230, 227, 229, 40); }"
                                 "QPushButton:disabled { color: #8A8A8A; border-color: #8A8A8A; }")
                             .arg(kText.name()));
  cancel_->adjustSize();
  cancel_->hide();
  // Disabled before the signal goes out, so a second click cannot ask again; it stays disabled
  // until setCancellable(true).
  connect(cancel_, &QPushButton::clicked, this, [this] {
    setCancellable(false);
    emit cancelRequested();
  });

  // The value runs evenly from 0 to 13.2 in 13.2 seconds, so it can be read as elapsed seconds.
  // One loop is a full hour-hand turn and 13.2 / 1.1 = 12 whole minute turns, so both hands wrap
  // without a jump.
  spin_ = new QVariantAnimation(this);
  spin_->setStartValue(0.0);
  spin_->setEndValue(kHourTurnSeconds);
  spin_->setDuration(int(kHourTurnSeconds * 1000));
  spin_->setLoopCount(-1);
  // Repaints just the clock and a 4-pixel rim, not the whole overlay, on each step.
  connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(clockRect().adjusted(-4, -4, 4, 4)); });
}

void VideoExportProgressView::InitClock(QSize viewport, int topInset) {
  viewport_ = viewport;
  topInset_ = topInset;
  // Moves Cancel to match the new box; a null event is fine because the handler never reads it.
  resizeEvent(nullptr);
  update();
}

void VideoExportProgressView::AnimateClock() {
  if (spin_->state() != QAbstractAnimation::Running) spin_->start();
}

bool VideoExportProgressView::clockRunning() const { return spin_->state() == QAbstractAnimation::Running; }

double VideoExportProgressView::minuteTurns() const { return spin_->currentValue().toDouble() / kMinuteTurnSeconds; }

void VideoExportProgressView::UpdateProgress(double progress) {
  // Truncates before clamping: 0.999 gives 99, so 100% waits for full progress, while 1.2 gives
  // 120 and is held at 100.
  const int percent = std::clamp(int(progress * 100), 0, 100);
  percentage_ = QString("%1%").arg(percent);
  setAccessibleDescription(percentage_);
  update();
}

void VideoExportProgressView::SetAlpha(double alpha) {
  alpha_ = alpha;
  const bool shown = alpha_ >= 1;
  // While the overlay is on screen, this acts only when the button's visibility has to change, so
  // repeated calls at full alpha do not take the focus again.
  if (shown != cancel_->isVisible()) {
    cancel_->setVisible(shown);
    // The keyboard lands on the one control there is.
    if (shown) cancel_->setFocus(Qt::OtherFocusReason);
  }
  update();
}

void VideoExportProgressView::setCancellable(bool cancellable) { cancel_->setEnabled(cancellable); }

// Starts from the current alpha, so a fade reversed halfway goes on from where it was. With
// animations off, `done` runs before this function returns.
void VideoExportProgressView::fade(bool in, std::function<void()> done) {
  fade_.stop();
  // Hidden at once rather than at the first step below full alpha, so it cannot be clicked once
  // the fade-out has begun.
  if (!in) cancel_->hide();
  const double target = in ? 1.0 : 0.0;
  if (!PageStack::animationsEnabled()) {
    SetAlpha(target);
    if (done) done();
    return;
  }
  fade_.run(alpha_, target, kFadeMs, QEasingCurve::Linear, [this](double value) { SetAlpha(value); },
            [this, target, done = std::move(done)] {
              // Sets the exact end value first, so `done` finds the overlay in its final state.
              SetAlpha(target);
              if (done) done();
            });
}

QRect VideoExportProgressView::clockRect() const {
  // Until InitClock gives a valid viewport, the overlay's own size is used. A box 600 high with an
  // inset of 50 puts the top at 50 + 300 - 48 = 302. Horizontally the clock is centred on the
  // overlay, not on the viewport.
  const QSize box = viewport_.isValid() ? viewport_ : size();
  const int top = topInset_ + box.height() / 2 - 48;
  return QRect((width() - kClockSize) / 2, top, kClockSize, kClockSize);
}

void VideoExportProgressView::resizeEvent(QResizeEvent*) {
  const QRect clock = clockRect();
  // Follows the text in paintEvent: a gap of 10, the percentage's 24, then 28 for the caption with
  // its gap, and 18 more. Change both together, or the button may overlap the caption.
  cancel_->move((width() - cancel_->width()) / 2, clock.bottom() + 10 + 24 + 28 + 18);
}

bool VideoExportProgressView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

// Every input stays here while the overlay is up; the Cancel button takes its own.
bool VideoExportProgressView::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The window's Esc would close the editor underneath; it is taken here.
      if (key == Qt::Key_Escape || event->type() != QEvent::ShortcutOverride) {
        event->accept();
        return true;
      }
      return QWidget::event(event);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      // An accepted event does not travel on to the parent, so the editor underneath sees neither
      // clicks nor wheel turns.
      event->accept();
      return true;
    default:
      return QWidget::event(event);
  }
}

void VideoExportProgressView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Filled before setOpacity, as the colour already carries alpha_; the other order would apply it
  // twice. Full alpha gives 128 of 255, and 0.5 gives 64.
  p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(127.5 * alpha_))));
  p.setOpacity(alpha_);
  const QRect clock = clockRect();
  const double seconds = spin_->currentValue().toDouble();
  // A hand at turn 0 points up; each turns clockwise about the clock's centre.
  const auto hand = [&](const char* image, double turns) {
    p.save();
    // Moves the origin to the clock's centre so the rotation pivots there. At 6.6 seconds the hour
    // hand has made half a turn, 180 degrees, and the minute hand six full ones.
    p.translate(QRectF(clock).center());
    p.rotate(turns * 360.0);
    exportArtwork(image).paint(&p, QRect(-kClockSize / 2, -kClockSize / 2, kClockSize, kClockSize));
    p.restore();
  };
  hand("clock-spinner-med-hours", seconds / kHourTurnSeconds);
  hand("clock-spinner-med-minutes", seconds / kMinuteTurnSeconds);
  p.setPen(kText);
  p.setFont(qtFont("SourceSansPro-Regular", 18));
  const QRect label(0, clock.bottom() + 10, width(), 24);
  p.drawText(label, Qt::AlignCenter, percentage_);
  p.setFont(qtFont("SourceSansPro-Regular", 16));
  p.drawText(QRect(0, label.bottom() + 4, width(), 24), Qt::AlignCenter, "Rendering video");
}

}  // namespace orvane::ui
