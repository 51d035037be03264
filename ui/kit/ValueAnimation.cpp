/*
 * Runs one QVariantAnimation at a time as a child of the owner and lets it delete itself when it
 * stops.
 */
#include "ui/kit/ValueAnimation.h"

namespace orvane::ui {

void ValueAnimation::run(double from, double to, int durationMs, QEasingCurve::Type curve,
                         std::function<void(double)> step, std::function<void()> done) {
  stop();
  auto* animation = new QVariantAnimation(owner_);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(durationMs);
  animation->setEasingCurve(curve);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner_,
                   [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
  QObject::connect(animation, &QVariantAnimation::finished, owner_, [this, done = std::move(done)] {
    // Cleared before done runs, so done may itself call run.
    animation_ = nullptr;
    if (done) done();
  });
  // Set before start(), which with a zero duration can reach the end, and clear this, before it
  // returns.
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ValueAnimation::stop() {
  if (!animation_) return;
  QVariantAnimation* animation = animation_;
  animation_ = nullptr;
  // Disconnected before stop(), so neither step nor done can run any more.
  animation->disconnect(owner_);
  animation->stop();
}

}  // namespace orvane::ui
