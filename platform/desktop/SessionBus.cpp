/*
 * Builds D-Bus messages for the session bus and returns without waiting for any answer. Showing
 * files is a method call whose reply comes back later through a watcher, whereas progress is a
 * broadcast signal that nobody answers.
 */
#include "platform/desktop/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>

namespace desktop {

void showItemsInFileManager(const std::vector<std::string>& fileUrls, std::function<void(bool)> done) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    if (done) done(false);
    return;
  }
  QStringList urls;
  for (const std::string& url : fileUrls) urls << QString::fromStdString(url);
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  call << urls << QString();
  // The watcher is on the heap because the reply arrives after this function has returned. With no
  // answer in 5000 ms the call finishes as an error, so done gets false.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done](QDBusPendingCallWatcher* w) {
    const bool shown = !w->isError();
    // Deleted later, not here, as the watcher is still emitting the signal being handled.
    w->deleteLater();
    if (done) done(shown);
  });
}

void setTaskbarProgress(const std::string& desktopId, double progress, bool visible) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  const QString id = QString::fromStdString(desktopId);
  // Any object path will do; one per entry keeps two programs' signals apart.
  const QString path = "/com/canonical/unity/launcherentry/" +
                       QString::number(qHash(id), 16);
  QDBusMessage signal = QDBusMessage::createSignal(path, "com.canonical.Unity.LauncherEntry", "Update");
  QVariantMap properties;
  // Values out of range are pulled in: 1.2 is sent as 1.0.
  properties["progress"] = std::clamp(progress, 0.0, 1.0);
  properties["progress-visible"] = visible;
  signal << "application://" + id << properties;
  bus.send(signal);
}

}  // namespace desktop
