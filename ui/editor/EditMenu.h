#pragma once
// The edit strip's menu of one edit: "Update", "Rename", "Organise", "Delete", in this
// order, on a dark rounded panel next to the edit: rows 60 high and 145 wide, centred
// grey text, no border. Up and Down move between the items, Enter chooses, Esc closes.
#include <QFrame>
#include <functional>

#include "editor/EditStripSelection.h"

class QPushButton;

namespace orvane::ui {

class EditMenu : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 60;
  static constexpr int kWidth = 145;

  // Shown at once next to `globalPosition`; deletes itself when it closes.
  static EditMenu* show(QWidget* parent, const QPoint& globalPosition, std::function<void(EditMenuItem)> chosen);

  QPushButton* item(EditMenuItem item) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  EditMenu(QWidget* parent, std::function<void(EditMenuItem)> chosen);
  std::function<void(EditMenuItem)> chosen_;
  std::vector<QPushButton*> items_;
};

}  // namespace orvane::ui
