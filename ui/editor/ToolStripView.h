#pragma once
// The tool strip (phone and tablet twins in one): one button per tool of the strip's
// state, with the tool's drawing, its name under it and a dot while the tool is changed
// from its default. Taps go to `onToolClicked`; the view shows the state's selection
// and marks when told.
#include <QWidget>
#include <functional>

#include "editor/QELToolScrollView.h"
#include "editor/StripButtonSizes.h"
#include "ui/kit/ButtonStrip.h"

namespace orvane::ui {

class ToolStripView : public QWidget {
  Q_OBJECT
 public:
  ToolStripView(QELToolScrollView& model, QWidget* parent = nullptr);

  std::function<void(int index)> onToolClicked;

  void setButtonSize(const StripButtonSize& size);
  void reloadButtons();
  // The state's selection and "changed" marks.
  void syncButtons();

  ButtonStrip* strip() const { return strip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QELToolScrollView& model_;
  ButtonStrip* strip_;
  StripButtonSize size_ = toolButtonSize(1, false);
};

}  // namespace orvane::ui
