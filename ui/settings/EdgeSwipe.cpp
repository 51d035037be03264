/*
 * Recognises a rightward drag from a page's left edge by filtering the application's mouse events:
 * a press near the edge arms the gesture, a long enough move fires the callback, and a release
 * disarms it.
 */
#include "ui/settings/EdgeSwipe.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace orvane::ui {

EdgeSwipe::EdgeSwipe(QWidget* page, std::function<void()> began)
    : QObject(page), page_(page), began_(std::move(began)) {
  // Presses on the page's children count too: watch the whole application and keep only
  // the events inside this page.
  qApp->installEventFilter(this);
}

bool EdgeSwipe::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !page_->isVisible() || (widget != page_ && !page_->isAncestorOf(widget))) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  const int x = page_->mapFromGlobal(mouse->globalPosition().toPoint()).x();
  if (type == QEvent::MouseButtonPress) {
    // With kEdge 24 and kDistance 40, a press at x = 24 arms the gesture and a move to x = 64
    // fires it.
    tracking_ = mouse->button() == Qt::LeftButton && x >= 0 && x <= kEdge;
    startX_ = x;
  } else if (type == QEvent::MouseMove && tracking_ && x - startX_ >= kDistance) {
    // Disarmed before the call so that one drag fires once; no member is read after began_, which
    // may close the page.
    tracking_ = false;
    began_();
    return true;
  } else if (type == QEvent::MouseButtonRelease) {
    tracking_ = false;
  }
  return false;
}

}  // namespace orvane::ui
