#pragma once
// A number moved from one value to another over a time: each step and the end are handed
// to the owner's functions. Stopping it (or starting another) leaves the number where the
// last step put it and runs no end.
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

namespace orvane::ui {

class ValueAnimation {
 public:
  explicit ValueAnimation(QObject* owner) : owner_(owner) {}
  ~ValueAnimation() { stop(); }
  ValueAnimation(const ValueAnimation&) = delete;
  ValueAnimation& operator=(const ValueAnimation&) = delete;

  void run(double from, double to, int durationMs, QEasingCurve::Type curve, std::function<void(double)> step,
           std::function<void()> done);
  void stop();
  bool isRunning() const { return animation_ != nullptr; }

 private:
  QObject* owner_;
  QPointer<QVariantAnimation> animation_;
};

}  // namespace orvane::ui
