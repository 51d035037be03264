#pragma once
// The shortcut list (F1 or ?): every key Orvane answers, grouped by where it works
// (shell/KeyboardShortcuts), in a dialog over the window that scrolls when the window is
// short. Esc or Close closes it.
#include <QDialog>

class QLabel;

namespace orvane::ui {

class ShortcutsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ShortcutsDialog(QWidget* parent = nullptr);

  // The list as shown (rich text), for tests.
  QString listText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* list_;
};

}  // namespace orvane::ui
