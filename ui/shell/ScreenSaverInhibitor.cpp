/*
 * Takes and gives back a screensaver inhibition over D-Bus, with the returned cookie serving as
 * both the current state and the key for the release.
 */
#include "ui/shell/ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace orvane::ui {
namespace {
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
}  // namespace

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
  // Repeating the current state sends nothing, so at most one cookie is held.
  if (inhibited == cookie_.has_value()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface screenSaver(kService, kPath, kService, bus);
  if (!screenSaver.isValid()) return;
  if (inhibited) {
    const QDBusReply<uint> cookie = screenSaver.call("Inhibit", "orvane", "Editing photos");
    // A failed reply stores no cookie, so the next request tries again.
    if (cookie.isValid()) cookie_ = cookie.value();
  } else {
    screenSaver.call(QDBus::NoBlock, "UnInhibit", *cookie_);
    cookie_.reset();
  }
}

}  // namespace orvane::ui
