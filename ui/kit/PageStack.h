#pragma once
// The window's pages: a stack of widgets in which the top page is shown. Presenting and
// dismissing a page animate it with its transition (a slide of its geometry or a fade);
// with animations off the end state is reached at once. During an animation the pages
// are drawn from snapshots on top of the stack, so the real pages never move.
#include <QPointer>
#include <QStackedWidget>

#include "shell/Transitions.h"

namespace orvane::ui {

class PageStack : public QStackedWidget {
  Q_OBJECT
 public:
  explicit PageStack(QWidget* parent = nullptr);

  // All page animations of the process: off in tests and screenshots.
  static void setAnimationsEnabled(bool enabled);
  static bool animationsEnabled();

  void setRoot(QWidget* page);
  void present(QWidget* page, const Transition& transition);
  // Removes the top page (never the root) and deletes it later.
  void dismissTop(const Transition& transition);
  int depth() const { return count(); }
  QWidget* top() const { return currentWidget(); }
  bool animating() const { return overlay_ != nullptr; }

 signals:
  void pageChanged(QWidget* top);

 private:
  void animate(const QPixmap& moving, const QPixmap& backdrop, const Transition& transition, bool entering);
  void finishAnimation();

  QPointer<QWidget> overlay_;
};

}  // namespace orvane::ui
