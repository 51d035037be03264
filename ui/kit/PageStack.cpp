/*
 * Changes the real stack first and animates afterwards. present() and dismissTop() take a picture
 * of the old page, switch pages, announce the new top and then let animate() play two pictures
 * over the result. The overlay held in `overlay_` is the only animation state; each change of
 * pages ends it first through finishAnimation(), so two transitions never overlap.
 */
#include "ui/kit/PageStack.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace orvane::ui {
namespace {
bool gAnimations = true;
}

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {}

void PageStack::setAnimationsEnabled(bool enabled) { gAnimations = enabled; }
bool PageStack::animationsEnabled() { return gAnimations; }

// Schedules every page in the stack for deletion, so `page` must not be one of them. The deferred
// delete lets an old page call this from its own handler.
void PageStack::setRoot(QWidget* page) {
  finishAnimation();
  while (count() > 0) {
    QWidget* old = widget(count() - 1);
    removeWidget(old);
    old->deleteLater();
  }
  addWidget(page);
  setCurrentWidget(page);
  emit pageChanged(page);
}

void PageStack::present(QWidget* page, const Transition& transition) {
  finishAnimation();
  // Taken before the switch, while the old page is still current; an empty stack gives an empty
  // picture.
  const QPixmap below = currentWidget() ? currentWidget()->grab() : QPixmap();
  addWidget(page);
  // The page needs its final size before it is grabbed below, or the moving picture would not
  // match the stack.
  page->resize(size());
  setCurrentWidget(page);
  // Listeners run before the grab, so what they change on the page is already in the picture.
  emit pageChanged(page);
  if (gAnimations && transition.motion != Motion::None && transition.seconds > 0 && isVisible())
    animate(page->grab(), below, transition, true);
}

void PageStack::dismissTop(const Transition& transition) {
  if (count() < 2) return;
  finishAnimation();
  QWidget* leaving = currentWidget();
  const QPixmap leavingLook = leaving->grab();
  removeWidget(leaving);
  leaving->hide();
  leaving->deleteLater();
  // The page added last is the new top, whatever the stack selected by itself on removal.
  setCurrentWidget(widget(count() - 1));
  emit pageChanged(currentWidget());
  if (gAnimations && transition.motion != Motion::None && transition.seconds > 0 && isVisible())
    animate(leavingLook, currentWidget()->grab(), transition, false);
}

// `moving` is the page that comes or goes and always lies in front; `backdrop` is the page that
// stays put. The labels, effect and animation all hang under `host` and are deleted with it.
void PageStack::animate(const QPixmap& moving, const QPixmap& backdrop, const Transition& transition, bool entering) {
  auto* host = new QWidget(this);
  host->setGeometry(rect());
  // Clicks go through to the real page during the animation.
  host->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* back = new QLabel(host);
  back->setPixmap(backdrop);
  back->setGeometry(rect());
  auto* front = new QLabel(host);
  front->setPixmap(moving);
  front->setGeometry(rect());
  host->show();
  host->raise();
  overlay_ = host;

  const int ms = static_cast<int>(transition.seconds * 1000);
  QAbstractAnimation* animation = nullptr;
  if (transition.motion == Motion::CrossDissolve) {
    auto* effect = new QGraphicsOpacityEffect(front);
    front->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", host);
    fade->setStartValue(entering ? 0.0 : 1.0);
    fade->setEndValue(entering ? 1.0 : 0.0);
    fade->setDuration(ms);
    animation = fade;
  } else {
    // The place outside the stack where the picture starts or ends: for 400 x 300, y = 300 for the
    // slide from the bottom and x = 400 for the other motions.
    QRect away = rect();
    if (transition.motion == Motion::SlideUpFromBottom) away.translate(0, height());
    else away.translate(width(), 0);
    auto* slide = new QPropertyAnimation(front, "geometry", host);
    slide->setStartValue(entering ? away : rect());
    slide->setEndValue(entering ? rect() : away);
    slide->setDuration(ms);
    slide->setEasingCurve(transition.motion == Motion::RevealFromLeft ? QEasingCurve::InOutQuad : QEasingCurve::OutCubic);
    animation = slide;
  }
  connect(animation, &QAbstractAnimation::finished, this, &PageStack::finishAnimation);
  animation->start();
}

void PageStack::finishAnimation() {
  if (!overlay_) return;
  QWidget* host = overlay_;
  // Cleared at once, so animating() is false before the deletion happens. That has to be deferred:
  // the animation whose signal leads here is a child of `host`.
  overlay_ = nullptr;
  host->hide();
  host->deleteLater();
}

}  // namespace orvane::ui
