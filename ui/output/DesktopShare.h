#pragma once
// The share services of the editor on the desktop: the browser and the scheme handlers
// through xdg-open, the file manager over D-Bus (xdg-open of the folder when none
// answers), the task-bar progress, and the "Open in" menu of a file: "Open with" and the
// applications installed for its type, "Show in folder", "Copy". Every call to the
// outside goes through DesktopCalls, which tests replace to see what was asked.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "output/ShareServices.h"
#include "platform/desktop/OpenWith.h"

#include <QMenu>
class QMimeData;
class QWidget;

namespace orvane::ui {

struct DesktopCalls {
  std::function<bool()> networkWorking;
  std::function<bool(const std::string& url)> canOpenURL;
  std::function<bool(const std::string& url)> openURL;
  // Starts a program (argv, no shell), detached.
  std::function<bool(const std::vector<std::string>& argv)> spawn;
  // Asks the file manager to show these file URLs; done(false) when none answered.
  std::function<void(const std::vector<std::string>& fileUrls, std::function<void(bool)> done)> showItems;
  std::function<void(double progress, bool visible)> taskbarProgress;
  std::function<desktop::XdgFolders()> folders;

  // The desktop's own, with the reachability check given.
  static DesktopCalls system(std::function<bool()> networkWorking);
};

class DesktopShare : public QObject, public ShareServices {
  Q_OBJECT
 public:
  // `menuParent`: the window part the menu opens over.
  DesktopShare(DesktopCalls calls, QWidget* menuParent);

  bool isNetworkWorking() override;
  bool canOpenURL(const std::string& url) override;
  bool openURL(const std::string& url) override;
  void showInFolder(const std::filesystem::path& file) override;
  void presentOpenInMenu(const std::filesystem::path& file, const std::string& typeIdentifier,
                         std::function<void(bool handedOver)> dismissed) override;

  void setTaskbarProgress(double progress, bool visible);
  // The menu on screen (null when none is).
  QMenu* openInMenu() const { return menu_; }
  // What "Copy" puts on the clipboard for a file: its URL (for file managers as well),
  // and the picture itself for a photo.
  static QMimeData* clipboardDataForFile(const std::filesystem::path& file);

 private:
  // Runs `work` on this object's thread (at once when already there).
  void onMain(std::function<void()> work);
  void showMenu(const std::filesystem::path& file, std::function<void(bool)> dismissed);

  DesktopCalls calls_;
  QPointer<QWidget> menuParent_;
  QPointer<QMenu> menu_;
};

}  // namespace orvane::ui
