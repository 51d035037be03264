/*
 * Queues each block on the application object, to run later in that thread's event loop.
 */
#include "ui/shell/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvane::ui {

void QtMainQueue::async(dispatch::Block block) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

}  // namespace orvane::ui
