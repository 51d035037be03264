#pragma once
// The name dialog of the edits: the name of a new edit, or the new name of one, typed
// under the name rules (at most 30 characters on at most five lines; the return key
// saves instead of breaking the line), with the count of characters beside it.
#include <QPlainTextEdit>

#include "ui/editor/EditOverlay.h"

class QLabel;
class QPushButton;

namespace orvane::ui {

// The text entry: every change is asked of the name rules before it is made.
class EditNameField : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit EditNameField(QWidget* parent = nullptr);

 signals:
  void returnPressed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  bool accepts(const QString& replacement) const;
};

class EditNameDialog : public EditOverlay {
  Q_OBJECT
 public:
  explicit EditNameDialog(QWidget* page);

  // Opens for a new edit (empty text) or a rename (its present name).
  void openFor(const QString& text, bool renaming);
  QString text() const;
  EditNameField* field() const { return field_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* cancelButton() const { return cancel_; }
  QString counterText() const;

 signals:
  void confirmed(const QString& name);
  void cancelled();

 private:
  void updateCounter(int count);
  void confirm();

  QLabel* title_;
  EditNameField* field_;
  QLabel* counter_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace orvane::ui
