#pragma once
// The organiser of the edits: the saved edits in a list the user puts in order by
// dragging a row (or with Alt+Up and Alt+Down), and from which edits are renamed (F2),
// deleted (Delete) and exported. "Done" hands the new order on; "Close" leaves the order
// as it was. Renaming and deleting act at once, through the edit strip's own steps, and
// the list follows them without losing the order being made.
#include <QListWidget>
#include <string>
#include <vector>

#include "catalog/QELEdit.h"
#include "ui/editor/EditOverlay.h"

class QLabel;
class QPushButton;

namespace orvane::ui {

// The rows: dragged with the mouse without a drag-and-drop session, so that a row follows
// the pointer at once and the move is the list's own.
class EditOrganiserList : public QListWidget {
  Q_OBJECT
 public:
  static constexpr int kCellHeight = 50;
  explicit EditOrganiserList(QWidget* parent = nullptr);
  // Moves the row at `from` to `to`, keeping it current.
  void moveRow(int from, int to);

 signals:
  void renameRequested();
  void deleteRequested();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int pressedRow_ = -1;
  QPoint pressedAt_;
  bool dragging_ = false;
};

class EditOrganiser : public EditOverlay {
  Q_OBJECT
 public:
  explicit EditOrganiser(QWidget* page);

  void openWith(const std::vector<QELEdit>& edits);
  // After the list changed elsewhere (a rename, a deletion, an import): names follow,
  // deleted edits go, new ones join at the end; the order made so far stays.
  void follow(const std::vector<QELEdit>& edits);
  std::vector<std::string> order() const;
  std::vector<std::string> chosen() const;  // the selected rows, in list order
  EditOrganiserList* list() const { return list_; }
  QPushButton* doneButton() const { return done_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* renameButton() const { return rename_; }
  QPushButton* deleteButton() const { return delete_; }
  QPushButton* exportButton() const { return export_; }

 signals:
  void rearranged(const std::vector<std::string>& uuidsInNewOrder);
  void closed();
  void renameRequested(const std::string& uuid);
  void deleteRequested(const std::string& uuid);
  // The chosen edits (every edit when none is chosen).
  void exportRequested(const std::vector<std::string>& uuids);

 private:
  void addRow(const QELEdit& edit, int at = -1);
  std::string currentUuid() const;
  void updateButtons();
  void fitHeight();

  QLabel* header_;
  EditOrganiserList* list_;
  QPushButton* rename_;
  QPushButton* delete_;
  QPushButton* export_;
  QPushButton* close_;
  QPushButton* done_;
};

}  // namespace orvane::ui
