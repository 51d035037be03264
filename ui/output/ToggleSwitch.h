#pragma once
// An on/off switch: a rounded track with a knob, checkable, toggled by a click or the
// space bar; its accessible name is its label's text.
#include <QAbstractButton>

namespace orvane::ui {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {51, 31}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane::ui
