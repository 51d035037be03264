#pragma once
// The editor's side of a photo save: the buttons locked, the export strip making way for
// a spinning clock, then the clock leaving and the saved tick showing before the strip
// comes back. Durations, delays and positions are the save's own; `timeScale` (1 for the
// application) lets tests run the same sequence without waiting.
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace orvane::ui {

// The progress clock: a dial with a minute and an hour hand, turned by the choreography.
class ClockIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ClockIndicator(QWidget* parent = nullptr);
  void setHands(double minuteTurns, double hourTurns);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double minute_ = 0, hour_ = 0;
};

// The saved tick.
class SavedTick : public QWidget {
  Q_OBJECT
 public:
  explicit SavedTick(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class SaveChoreography : public QObject {
  Q_OBJECT
 public:
  // `panel`: the export panel, which holds the clock and the tick; `exportStrip`: the
  // strip that makes way; `setButtonsEnabled`: the share, close and tab buttons.
  SaveChoreography(QWidget* panel, QWidget* exportStrip, std::function<void(bool)> setButtonsEnabled,
                   QObject* parent = nullptr);

  static void setTimeScale(double scale);

  // Export start; `then` runs when the clock is in place.
  void start(std::function<void()> then);
  // End of a save or share; `ended` runs when the clock has stopped (the feedback
  // prompt). `afterShare` is handed on for the banner that may follow a plain save.
  void finish(bool afterShare, std::function<void()> ended);
  // A flow that stopped before saving: the clock goes and the strip comes back, without
  // the saved tick; the buttons are enabled again.
  void abandon();
  // The system's save callback: as finish() without an error, but the strip does not
  // come back; nothing with an error.
  void savedCallback(bool error, std::function<void()> ended);

  bool clockRunning() const { return spin_ != nullptr; }
  ClockIndicator* clock() const { return clock_; }
  SavedTick* tick() const { return tick_; }

 private:
  QVariantAnimation* animate(double seconds, double delaySeconds, std::function<void(double)> step,
                             std::function<void()> done, bool spring = false);
  void stopClock();
  void removeRunning();
  void placeCentre(QWidget* widget, double centreY);
  void fade(QWidget* widget, double opacity);
  void tickSequence(bool stripComesBack, double tickFadeSeconds, std::function<void()> ended);

  QWidget* panel_;
  QWidget* strip_;
  std::function<void(bool)> setButtonsEnabled_;
  ClockIndicator* clock_;
  SavedTick* tick_;
  QPointer<QVariantAnimation> spin_;
  QList<QPointer<QVariantAnimation>> running_;
};

}  // namespace orvane::ui
