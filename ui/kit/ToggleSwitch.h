#pragma once
// An on/off switch: a pill with a sliding knob, toggled by a click, Space or Enter. Its
// checked state is the switch's state; toggled() reports the user's flips and the
// program's alike, switchFlipped() only the user's. It is drawn for the light panels
// (themeColours()); a dark card gives it its own off and focus colours.
#include <QAbstractButton>
#include <QColor>

namespace orvane::ui {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);
  void setOnColour(const QColor& colour);
  void setOffColour(const QColor& colour);
  void setFocusColour(const QColor& colour);
  QSize sizeHint() const override { return {51, 31}; }

 signals:
  void switchFlipped(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void nextCheckState() override;

 private:
  QColor on_, off_, focus_;
};

}  // namespace orvane::ui
