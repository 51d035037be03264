#pragma once
// Everything the running application is made of, wired together: the start-up and
// life-cycle rules on Qt's events, the one window, the one-instance socket, the
// screensaver, the main queue and the announcement check.
#include <QObject>
#include <memory>

#include "shell/AppDelegate.h"
#include "ui/shell/AppServices.h"
#include "ui/shell/QtMainQueue.h"
#include "ui/shell/ScreenSaverInhibitor.h"

namespace orvane::ui {

class MainWindow;
class SingleInstance;

class ShellApplication : public QObject {
  Q_OBJECT
 public:
  explicit ShellApplication(AppServices services, QObject* parent = nullptr);
  ~ShellApplication() override;

  // Listens for later starts; false when another instance runs (hand the argument to it).
  bool becomeTheInstance();
  // The start-up sequence; shows the window and takes `argument` (URL or file) if any.
  void start(const QString& argument);

  MainWindow& window() { return *window_; }
  AppDelegate& delegate() { return *delegate_; }
  const ScreenSaverInhibitor& screenSaver() const { return screenSaver_; }

 private:
  void watchWhatsNew();

  QtMainQueue mainQueue_;
  ScreenSaverInhibitor screenSaver_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<AppDelegate> delegate_;
  SingleInstance* instance_;
  std::uint64_t whatsNewToken_ = 0;
  dispatch::SerialQueue background_{"com.orvane.shell.background"};
};

}  // namespace orvane::ui
