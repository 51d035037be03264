/*
 * Covers a parent page with a dimmed layer and a centred card, and fades the whole by one opacity
 * effect. open and close set open_ first and then call fade, which hides the widget at the end
 * only if open_ is false. While open, it takes Esc for itself and keeps Tab among the card's
 * controls.
 */
#include "ui/editor/EditOverlay.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "ui/kit/AnimationTime.h"

namespace orvane::ui {
namespace {

constexpr int kFadeMs = 200;

}  // namespace

EditOverlay::EditOverlay(QWidget* parent)
    : QWidget(parent), card_(new QFrame(this)), effect_(new QGraphicsOpacityEffect(this)),
      animation_(new QPropertyAnimation(effect_, "opacity", this)) {
  card_->setObjectName("editOverlayCard");
  card_->setStyleSheet("#editOverlayCard { background: #2B2D31; border-radius: 15px; }");
  auto* centre = new QGridLayout(this);
  centre->setContentsMargins(12, 12, 12, 12);
  centre->addWidget(card_, 0, 0, Qt::AlignCenter);
  effect_->setOpacity(0);
  setGraphicsEffect(effect_);
  // Fading in ends here too, so the flag decides whether to hide.
  connect(animation_, &QPropertyAnimation::finished, this, [this] {
    if (!open_) hide();
  });
  // The parent is used without a check, so it must not be null.
  parent->installEventFilter(this);
  hide();
}

void EditOverlay::open(QWidget* focus) {
  open_ = true;
  setGeometry(parentWidget()->rect());
  show();
  raise();
  fade(1);
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void EditOverlay::close() {
  if (!open_) return;
  // Must come before fade, which hides at once when the duration is zero.
  open_ = false;
  fade(0);
  // Focus goes back to the page behind.
  if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
}

void EditOverlay::fade(double to) {
  animation_->stop();
  const int duration = kitDuration(kFadeMs);
  if (duration <= 0) {
    effect_->setOpacity(to);
    if (!open_) hide();
    return;
  }
  animation_->setDuration(duration);
  // Starting from the present opacity avoids a jump: reopened at 0.4, the panel fades from 0.4 to
  // 1.
  animation_->setStartValue(effect_->opacity());
  animation_->setEndValue(to);
  animation_->start();
}

bool EditOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

bool EditOverlay::event(QEvent* event) {
  // Esc belongs to the open panel, not to the window's shortcut that closes the editor.
  if (event->type() == QEvent::ShortcutOverride && open_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Accepting the override makes Qt deliver Esc as an ordinary key press, which keyPressEvent
    // turns into escapePressed.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void EditOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && open_) {
    event->accept();
    return emit escapePressed();
  }
  QWidget::keyPressEvent(event);
}

bool EditOverlay::focusNextPrevChild(bool next) {
  // Tab cycles through the panel's controls only.
  QList<QWidget*> chain;
  for (QWidget* w : card_->findChildren<QWidget*>())
    if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain << w;
  if (chain.isEmpty()) return false;
  // In the order Tab visits them.
  QList<QWidget*> ordered;
  QWidget* w = chain.front();
  // The focus chain is a ring through other widgets too; the limit ends the walk if some control
  // is never met.
  for (int i = 0; i < 1000 && ordered.size() < chain.size(); ++i) {
    if (chain.contains(w) && !ordered.contains(w)) ordered << w;
    w = w->nextInFocusChain();
  }
  const int at = ordered.indexOf(QApplication::focusWidget());
  const int n = int(ordered.size());
  // With three controls, Tab from 2 gives (2 + 1) % 3 = 0 and Shift+Tab from 0 gives (0 + 2) % 3 =
  // 2. Focus from elsewhere enters at the first.
  QWidget* target = ordered[at < 0 ? 0 : (at + (next ? 1 : n - 1)) % n];
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void EditOverlay::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110)); }

}  // namespace orvane::ui
