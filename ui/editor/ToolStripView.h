#pragma once
// The tool strip (phone and tablet twins in one): one button per tool of the strip's
// state, with the tool's drawing, its name under it and a dot while the tool is changed
// from its default. Taps go to `onToolClicked`; the view shows the state's selection
// and marks when told.
#include <QWidget>
#include <functional>

#include "editor/QELToolScrollView.h"
#include "ui/editor/EditorStripView.h"

namespace orvane::ui {

class ToolStripView : public EditorStripView {
  Q_OBJECT
 public:
  ToolStripView(QELToolScrollView& model, QWidget* parent = nullptr);

  std::function<void(int index)> onToolClicked;

  void reloadButtons() override;
  // The state's selection and "changed" marks.
  void syncButtons();


 private:
  QELToolScrollView& model_;
};

}  // namespace orvane::ui
