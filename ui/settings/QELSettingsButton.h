#pragma once
// An item of the settings page: a plain text button with a dark-grey line 1 point high
// along its bottom edge.
#include "ui/kit/PressableButton.h"

namespace orvane::ui {

class QELSettingsButton : public PressableButton {
  Q_OBJECT
 public:
  QELSettingsButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvane::ui
