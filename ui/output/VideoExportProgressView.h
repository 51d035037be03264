#pragma once
// The full-screen overlay of a video export: black at half opacity over the editor,
// with a clock (the minute hand turns once every 1.1 s, the hour hand every 13.2 s), the
// percentage under it and the caption "Rendering video", centred on the viewport's box,
// and a Cancel button. It takes every click and key while it is up; fading it in and out
// takes 0.5 s each.
#include <QWidget>
#include <functional>

#include "ui/kit/ValueAnimation.h"

class QPushButton;
class QVariantAnimation;

namespace orvane::ui {

class VideoExportProgressView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinuteTurnSeconds = 1.1;
  static constexpr double kHourTurnSeconds = 13.2;

  // Covers `editorMainView` (its parent) and follows its size; created transparent.
  explicit VideoExportProgressView(QWidget* editorMainView);

  // The box the clock is centred in: the viewport's size, its top at `topInset`.
  void InitClock(QSize viewport, int topInset = 0);
  void AnimateClock();
  // 0-1, shown as "%d%%" of progress x 100, truncated (and never above 100%).
  void UpdateProgress(double progress);
  void SetAlpha(double alpha);
  double alpha() const { return alpha_; }
  // Fades to 1 (in) or 0 (out) over 0.5 s, then `done`.
  void fade(bool in, std::function<void()> done);
  // While the movie is being saved there is nothing left to cancel.
  void setCancellable(bool cancellable);

  QString percentageText() const { return percentage_; }
  QPushButton* cancelButton() const { return cancel_; }
  bool clockRunning() const;
  double minuteTurns() const;

 signals:
  void cancelRequested();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool) override { return true; }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect clockRect() const;

  QSize viewport_;
  int topInset_ = 0;
  double alpha_ = 0;
  QString percentage_ = "0%";
  QPushButton* cancel_;
  QVariantAnimation* spin_;
  ValueAnimation fade_;
};

}  // namespace orvane::ui
