#pragma once
// The overlay that takes every click while the account is being deleted: black at alpha
// 0.5 with a busy clock whose minutes hand turns once every 1.1 s and whose hours hand
// once every 13.2 s, without end.
#include <QWidget>
#include <functional>

#include "shell/SettingsScreen.h"

class QVariantAnimation;

namespace orvane::ui {

class ProgressOverlay : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressOverlay(QWidget* parent);

  // Shows the state of the rules' overlay.
  void apply(const orvane::ProgressOverlay& state);
  // Fades the dimming in or out over `seconds` (at once when animations are off), then
  // calls `done`.
  void fade(bool in, double seconds, std::function<void()> done);

  int minutesPeriodMs() const;
  int hoursPeriodMs() const;
  bool clockRunning() const;
  bool handsVisible() const { return handsVisible_; }
  double dimAlpha() const { return dimAlpha_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QVariantAnimation* spin(double seconds);

  QVariantAnimation* minutes_;
  QVariantAnimation* hours_;
  bool dimmed_ = false;
  bool handsVisible_ = false;
  double dimAlpha_ = 0;
};

}  // namespace orvane::ui
