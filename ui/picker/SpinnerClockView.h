#pragma once
// The busy clock shown over the asset grid while a chosen asset is handed to the editor:
// a dial whose minute hand turns once every 13.2 seconds and whose hour hand once every
// 0.8 second, without end, while the view shows. It starts transparent and hidden.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace orvane::ui {

class SpinnerClockView : public QWidget {
  Q_OBJECT
 public:
  explicit SpinnerClockView(QWidget* parent = nullptr);

  // Shows the clock and fades it in over `seconds`; `finished` runs when it is opaque.
  void fadeIn(double seconds, std::function<void()> finished);
  // Hidden at once: alpha 0, the hands stopped.
  void hideNow();
  double alpha() const { return alpha_; }
  bool spinning() const { return spin_.isActive(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double alpha_ = 0;
  QElapsedTimer clock_;
  QTimer spin_;
  QVariantAnimation* fade_ = nullptr;
};

}  // namespace orvane::ui
