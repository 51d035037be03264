/*
 * Builds one button per tool and remembers the selected tool by name. That name, not the buttons'
 * selected flags, is what selectedTool() follows to a button and on to the tool's record.
 */
#include "editor/QELToolScrollView.h"

namespace orvane {

void QELToolScrollView::initScrollViewForTools() {
  buttons_.clear();
  if (!qelToolContainer) return;
  for (std::size_t i = 0; i < qelToolContainer->qelTools.size(); ++i) {
    const QELTool& tool = qelToolContainer->qelTools[i];
    QELToolButton b{isRAWMode ? tool.rawToolName : tool.toolName, i};
    // Marks of change are not carried over: each rebuilt button starts with changed false.
    b.selected = !toolName.empty() && b.toolName == toolName;
    buttons_.push_back(std::move(b));
  }
}

std::string QELToolScrollView::toolClicked(int index) {
  // A bad index leaves the earlier selection and name as they were.
  if (index < 0 || index >= int(buttons_.size())) return {};
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i].selected = int(i) == index;
  toolName = buttons_[std::size_t(index)].toolName;
  return toolName;
}

int QELToolScrollView::indexOf(const std::string& name) const {
  if (name.empty()) return -1;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].toolName == name) return int(i);
  return -1;
}

QELTool* QELToolScrollView::toolOf(const QELToolButton& button) const {
  // The place was stored when the buttons were built, so it is checked against the container as it
  // is now.
  if (!qelToolContainer || button.tool >= qelToolContainer->qelTools.size()) return nullptr;
  return &qelToolContainer->qelTools[button.tool];
}

QELTool* QELToolScrollView::selectedTool() const {
  const int index = selectedIndex();
  return index < 0 ? nullptr : toolOf(buttons_[std::size_t(index)]);
}

}  // namespace orvane
