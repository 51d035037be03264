/*
 * Shows a film's name centred over the picture, fading it in, holding it and fading it out before
 * hiding the label. A new name replaces a running sequence, and the label follows the picture's
 * size through an event filter on its parent.
 */
#include "ui/editor/FilmNameLabel.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include "ui/kit/AnimationTime.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

FilmNameLabel::FilmNameLabel(QWidget* picture) : QLabel(picture), effect_(new QGraphicsOpacityEffect(this)) {
  setObjectName("filmNameLabel");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAlignment(Qt::AlignCenter);
  setFont(qtFont("SourceSansPro-Regular", 30));
  setStyleSheet("QLabel { color: white; background: rgba(0, 0, 0, 90); border-radius: 10px; padding: 8px 18px; }");
  effect_->setOpacity(0);
  setGraphicsEffect(effect_);
  picture->installEventFilter(this);
  hide();
}

double FilmNameLabel::opacity() const { return effect_->opacity(); }

void FilmNameLabel::showName(const QString& name) {
  // Left running, the old sequence would go on changing the shared opacity and hide the new name
  // at its end.
  if (animation_) animation_->stop(), animation_->deleteLater();
  setText(name);
  setAccessibleName(name);
  // Placing uses the label's size, so it must first fit the new text.
  adjustSize();
  place();
  show();
  raise();
  const int appear = kitDuration(kAppearMs);
  if (appear <= 0) {
    // Without animations the name is left showing: the end of the fade is not a state
    // anyone looks at.
    effect_->setOpacity(1);
    return;
  }
  auto* group = new QSequentialAnimationGroup(this);
  auto* in = new QPropertyAnimation(effect_, "opacity");
  in->setStartValue(0.0);
  in->setEndValue(1.0);
  in->setDuration(appear);
  in->setEasingCurve(QEasingCurve::InQuad);
  group->addAnimation(in);
  group->addPause(kitDuration(kHoldMs));
  auto* out = new QPropertyAnimation(effect_, "opacity");
  // With no start value set, Qt starts from the opacity current at that moment.
  out->setEndValue(0.0);
  out->setDuration(kitDuration(kFadeMs));
  out->setEasingCurve(QEasingCurve::InQuad);
  group->addAnimation(out);
  connect(group, &QAbstractAnimation::finished, this, &QWidget::hide);
  animation_ = group;
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void FilmNameLabel::place() {
  // A label 200 wide on a picture 800 wide stands at x = 300.
  if (QWidget* picture = parentWidget()) move((picture->width() - width()) / 2, (picture->height() - height()) / 2);
}

bool FilmNameLabel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QLabel::eventFilter(watched, event);
}

}  // namespace orvane::ui
