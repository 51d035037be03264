/*
 * Builds the adjustments panel and keeps it in step with the selected tool. A selection goes in
 * through showSelection, which picks the slider or date-stamp page and hands each slider setup to
 * configure, with the controls' signals blocked so that filling them in does not look like a
 * user's change. The value label has two drivers, fadeValueLabel and flashValueLabel, which share
 * the flash timer and the running fade; each stops the other's pending work before it sets the
 * opacity. Some keys pressed on the tool strip are passed to the first slider.
 */
#include "ui/editor/AdjustmentsPanel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTimer>

#include "ui/editor/StripArtwork.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/PanelLook.h"
#include "ui/kit/PressableButton.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {

AdjustmentsPanel::AdjustmentsPanel(QELToolScrollView& tools, QWidget* parent)
    : QWidget(parent),
      slider1_(new ToolSlider),
      slider2_(new ToolSlider),
      spacer_(new QWidget),
      dice_(new PressableButton),
      dateStampSwitch_(new ToggleSwitch),
      valueLabel_(new QLabel),
      valueOpacity_(new QGraphicsOpacityEffect(this)),
      flash_(new QTimer(this)),
      controls_(new QStackedWidget),
      sliderPanel_(new QWidget),
      dateStampView_(new QWidget),
      toolStrip_(new ToolStripView(tools)) {
  setObjectName("adjustmentsPanel");
  slider1_->setObjectName("toolSlider");
  slider2_->setObjectName("toolSlider2");
  for (ToolSlider* s : {slider1_, slider2_}) s->setLabelFont(qtFont("SourceSansPro-Light", 11));
  slider1_->setAccessibleName("Tool value");
  slider2_->setAccessibleName("Second tool value");
  spacer_->setFixedWidth(16);

  dice_->setObjectName("diceButton");
  dice_->setAccessibleName("New dust and scratches");
  dice_->setToolTip("New dust and scratches");
  dice_->setFixedSize(40, 40);
  dice_->setIconSize(QSize(26, 26));
  dice_->setIcon(tintedArtworkIcon("dice-button", 26, themeColours().quietInk, devicePixelRatioF()));
  dice_->setStyleSheet("QPushButton { border: none; background: transparent; }");
  // Hidden until a selection asks for it through diceVisible.
  dice_->hide();

  auto* sliders = new QHBoxLayout(sliderPanel_);
  sliderPanel_->setObjectName("SliderAndButtonStackView");
  sliders->setContentsMargins(12, 0, 12, 0);
  sliders->setSpacing(0);
  sliders->addWidget(slider1_, 1);
  sliders->addWidget(spacer_);
  sliders->addWidget(slider2_, 1);
  sliders->addWidget(dice_);

  dateStampView_->setObjectName("dateStampView");
  auto* stamp = new QHBoxLayout(dateStampView_);
  stamp->setContentsMargins(16, 0, 16, 0);
  auto* stampTitle = new QLabel("DATE STAMP");
  stampTitle->setFont(qtFont("SourceSansPro-Regular", 13));
  applyPanelLook(*stampTitle, true);
  dateStampSwitch_->setObjectName("timestampSwitch");
  dateStampSwitch_->setAccessibleName("Date stamp");
  stampTitle->setBuddy(dateStampSwitch_);
  stamp->addStretch();
  stamp->addWidget(stampTitle);
  stamp->addSpacing(12);
  stamp->addWidget(dateStampSwitch_);
  stamp->addStretch();

  // The page added first is the current one, so the panel opens on the sliders.
  controls_->addWidget(sliderPanel_);
  controls_->addWidget(dateStampView_);
  // One height for both pages keeps the tool strip in place when they change.
  controls_->setFixedHeight(48);

  valueLabel_->setObjectName("toolValueLabel");
  valueLabel_->setAlignment(Qt::AlignCenter);
  valueLabel_->setFont(qtFont("SourceSansPro-Regular", 15));
  applyPanelLook(*valueLabel_);
  valueLabel_->setAccessibleName("Slider value");
  valueLabel_->setFixedHeight(20);
  // Fading the opacity instead of hiding the label keeps its 20 pixels in the column, so nothing
  // below it moves.
  valueOpacity_->setOpacity(0);
  valueLabel_->setGraphicsEffect(valueOpacity_);

  auto* column = new QVBoxLayout(this);
  setUpPanelColumn(*column);
  // The value and the sliders stand together where the other panels have their title.
  column->setSpacing(0);
  column->addWidget(valueLabel_);
  column->addWidget(controls_);
  column->addWidget(toolStrip_);

  // Starting a running timer begins its 800 ms again, so with repeated key steps the fade-out
  // waits for the last one.
  flash_->setSingleShot(true);
  flash_->setInterval(800);
  connect(flash_, &QTimer::timeout, this, [this] { fadeValueLabel(false); });

  // Up and Down on the tool strip move the first slider, Delete resets the tool.
  toolStrip_->strip()->installEventFilter(this);
  // Each call links one pair, so the order of the calls builds the chain: first slider, second
  // slider, dice, strip.
  setTabOrder(slider1_, slider2_);
  setTabOrder(slider2_, dice_);
  setTabOrder(dice_, toolStrip_->strip());
}

bool AdjustmentsPanel::showsDateStamp() const { return controls_->currentWidget() == dateStampView_; }
double AdjustmentsPanel::valueLabelOpacity() const { return valueOpacity_->opacity(); }

void AdjustmentsPanel::showSelection(const ToolInteraction::ToolSelection& s) {
  controls_->setCurrentWidget(s.dateStampPanel ? dateStampView_ : sliderPanel_);
  dice_->setVisible(s.diceVisible);
  slider2_->setVisible(s.secondSliderVisible);
  spacer_->setVisible(s.secondSliderVisible);
  configure(false, s.first);
  // Without a second setup the second slider keeps its previous range, value and name.
  if (s.second) configure(true, *s.second);
  if (s.dateStampSwitch) {
    // Blocks the switch's signals, so that showing a stored state is not reported as a toggle.
    const QSignalBlocker quiet(dateStampSwitch_);
    dateStampSwitch_->setChecked(*s.dateStampSwitch);
  }
  slider1_->setAccessibleName(QString::fromStdString(s.first.labelText));
  if (s.second) slider2_->setAccessibleName(QString::fromStdString(s.second->labelText));
}

void AdjustmentsPanel::configure(bool second, const ToolSliderSetup& setup) {
  ToolSlider* s = slider(second);
  const QSignalBlocker quiet(s);
  s->setRange(setup.minimum, setup.maximum);
  s->setValue(setup.position);
  s->initLabel(QString::fromStdString(setup.labelText));
  s->setTrack(setup.twoSided() ? ToolSlider::Track::TransparentGrey : ToolSlider::Track::WhiteOnGrey);
  s->displayCenterMark(setup.centreMark.has_value(), setup.centreMark);
}

void AdjustmentsPanel::showValue(const std::string& text) { valueLabel_->setText(QString::fromStdString(text)); }

void AdjustmentsPanel::fadeValueLabel(bool in) {
  // The latest fade decides: none before it (nor a key's flash) fades the label later.
  flash_->stop();
  // Stopping leaves the opacity where it had got to, and the next fade carries on from there.
  if (fade_) fade_->stop();
  const int fade = kitDuration(kLabelFadeMs);
  // With no fade time the label changes at once, skipping the delay as well.
  if (fade <= 0) return valueOpacity_->setOpacity(in ? 1 : 0);
  auto* group = new QSequentialAnimationGroup(valueLabel_);
  group->addPause(kitDuration(kLabelDelayMs));
  auto* animation = new QPropertyAnimation(valueOpacity_, "opacity");
  // No start value is set, so the animation takes the opacity it finds once the pause is over. A
  // fade-in broken off at 0.4 fades out from 0.4, without a jump.
  animation->setEndValue(in ? 1.0 : 0.0);
  animation->setDuration(fade);
  group->addAnimation(animation);
  fade_ = group;
  // The group deletes itself when it ends or is stopped; fade_ is a QPointer and turns null then,
  // which the checks before stop() rely on.
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void AdjustmentsPanel::flashValueLabel() {
  // A fade still running would overwrite the full opacity set next.
  if (fade_) fade_->stop();
  valueOpacity_->setOpacity(1);
  flash_->start();
}

bool AdjustmentsPanel::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested before the cast to QKeyEvent below. On the date-stamp page the sliders are
  // out of sight, so the keys stay with the strip.
  if (watched == toolStrip_->strip() && event->type() == QEvent::KeyPress && !showsDateStamp()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      QApplication::sendEvent(slider1_, event);
      // Returning true keeps the strip from acting on the same key press; other keys reach it as
      // usual.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvane::ui
