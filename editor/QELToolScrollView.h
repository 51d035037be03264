#pragma once
// The tool strip's own state and rules, without its widgets: one button per tool of the
// session's catalogue in order, titled with the tool's RAW name in RAW sessions, the
// selected tool's name, and each button's "changed" mark.
#include <string>
#include <vector>

#include "catalog/QELTool.h"

namespace orvane {

struct QELToolButton {
  std::string toolName;  // rawToolName in RAW sessions, else toolName
  std::size_t tool = 0;  // its record's place in the container
  bool selected = false;
  bool changed = false;  // the "changed" mark: the tool is not at its default
};

class QELToolScrollView {
 public:
  QELToolContainer* qelToolContainer = nullptr;
  std::string toolName;  // the selected tool, "" before the first tap
  bool isRAWMode = false;

  // Rebuilds the buttons; the one named like the selected tool is selected.
  void initScrollViewForTools();
  const std::vector<QELToolButton>& buttons() const { return buttons_; }
  std::vector<QELToolButton>& buttons() { return buttons_; }

  // The tap: every button unselected, the tapped one selected, its name the strip's.
  // Answers the name (empty for an index that is not a button).
  std::string toolClicked(int index);

  int indexOf(const std::string& name) const;  // -1 when no button has it
  int selectedIndex() const { return indexOf(toolName); }
  // The selected tool's record, or nullptr.
  QELTool* selectedTool() const;
  QELTool* toolOf(const QELToolButton& button) const;

 private:
  std::vector<QELToolButton> buttons_;
};

}  // namespace orvane
