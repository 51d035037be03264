#pragma once
// The screen-edge pan that closes a page: a press within a few pixels of the page's left
// edge that then moves to the right (mouse, touch or pen) begins the gesture once.
#include <QObject>
#include <functional>

class QWidget;

namespace orvane::ui {

class EdgeSwipe : public QObject {
  Q_OBJECT
 public:
  static constexpr int kEdge = 24;       // pixels from the left edge where a swipe may start
  static constexpr int kDistance = 40;   // pixels to the right that make it a swipe

  EdgeSwipe(QWidget* page, std::function<void()> began);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* page_;
  std::function<void()> began_;
  bool tracking_ = false;
  int startX_ = 0;
};

}  // namespace orvane::ui
