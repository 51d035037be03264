#pragma once
// The adjustments panel: the value label over the sliders (it fades in while a slider is
// touched), one or two tool sliders with the dice beside them for DUST, the date-stamp
// switch in their place for DATE STAMP, and the tool strip under them. It shows what the
// tool rules answer; what the controls report goes to the editor's strips.
#include <QPointer>
#include <QWidget>

#include "editor/ToolInteraction.h"
#include "editor/ToolSliderSetup.h"
#include "ui/editor/ToolStripView.h"
#include "ui/kit/ToggleSwitch.h"
#include "ui/kit/ToolSlider.h"

class QLabel;
class QGraphicsOpacityEffect;
class QAbstractAnimation;
class QAbstractButton;
class QStackedWidget;

namespace orvane::ui {

class AdjustmentsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLabelFadeMs = 100, kLabelDelayMs = 100;

  AdjustmentsPanel(QELToolScrollView& tools, QWidget* parent = nullptr);

  ToolSlider* slider(bool second) const { return second ? slider2_ : slider1_; }
  ToolStripView* toolStrip() const { return toolStrip_; }
  QAbstractButton* diceButton() const { return dice_; }
  ToggleSwitch* dateStampSwitch() const { return dateStampSwitch_; }
  QLabel* valueLabel() const { return valueLabel_; }
  bool showsDateStamp() const;
  double valueLabelOpacity() const;

  // A selected tool's layout and sliders.
  void showSelection(const ToolInteraction::ToolSelection& selection);
  void configure(bool second, const ToolSliderSetup& setup);
  void showValue(const std::string& text);
  void fadeValueLabel(bool in);
  // A keyboard step: the value shows at once and fades out shortly after the last step.
  void flashValueLabel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ToolSlider* slider1_;
  ToolSlider* slider2_;
  QWidget* spacer_;
  QAbstractButton* dice_;
  ToggleSwitch* dateStampSwitch_;
  QLabel* valueLabel_;
  QGraphicsOpacityEffect* valueOpacity_;
  class QTimer* flash_;
  QPointer<QAbstractAnimation> fade_;  // the label's fade under way
  QStackedWidget* controls_;
  QWidget* sliderPanel_;  // SliderAndButtonStackView
  QWidget* dateStampView_;
  ToolStripView* toolStrip_;
};

}  // namespace orvane::ui
