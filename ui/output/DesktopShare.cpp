/*
 * Hands links and exported files to other programs, the file manager or the clipboard. Opening a
 * link, showing a folder and presenting the menu go through onMain, so they may be asked for from
 * another thread. The menu does not block: its actions record in a shared flag whether the file
 * was handed over, and once the menu hides, a queued call passes that flag to the caller's
 * dismissed function.
 */
#include "ui/output/DesktopShare.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include "platform/desktop/ExecLine.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/Spawn.h"
#include "platform/desktop/UrlHandlers.h"
#include "platform/diag/Log.h"
#include "platform/image/io/ImageFile.h"
#include "ui/shell/Theme.h"

namespace orvane::ui {
namespace {

// Orvane's own entries: handing an export back to Orvane would open it as a new edit.
const std::vector<std::string> kOwnEntries = {"orvane.desktop", "orvane-share.desktop"};

// Gives a null image when the file cannot be decoded, is empty or does not end up as RGBA8, so
// callers test isNull().
QImage pictureOf(const std::filesystem::path& file) {
  const auto decoded = img::readImage(file);
  if (!decoded || decoded->bitmap.empty()) return {};
  img::Bitmap upright = img::orientedUpright(decoded->bitmap, decoded->orientation);
  if (upright.format() != img::PixelFormat::RGBA8) return {};
  // This QImage constructor only wraps the bitmap's memory, which goes away with `upright` on
  // return; the copy at the end gives the result pixels of its own. The row length is passed
  // because rows may be padded beyond width x 4 bytes.
  return QImage(upright.data(), upright.width(), upright.height(), qsizetype(upright.rowBytes()),
                QImage::Format_RGBA8888)
      .copy();
}

}  // namespace

DesktopCalls DesktopCalls::system(std::function<bool()> networkWorking) {
  DesktopCalls calls;
  calls.networkWorking = std::move(networkWorking);
  calls.canOpenURL = [](const std::string& url) { return desktop::canOpenURL(url); };
  calls.openURL = [](const std::string& url) { return desktop::openURL(url); };
  calls.spawn = [](const std::vector<std::string>& argv) { return desktop::spawnDetached(argv); };
  calls.showItems = [](const std::vector<std::string>& urls, std::function<void(bool)> done) {
    desktop::showItemsInFileManager(urls, std::move(done));
  };
  calls.taskbarProgress = [](double progress, bool visible) {
    desktop::setTaskbarProgress("orvane.desktop", progress, visible);
  };
  calls.folders = [] { return desktop::XdgFolders::fromEnvironment(); };
  return calls;
}

DesktopShare::DesktopShare(DesktopCalls calls, QWidget* menuParent) : calls_(std::move(calls)), menuParent_(menuParent) {}

// Work queued from another thread runs later from this object's event loop, and is dropped if the
// object is destroyed first. It must therefore hold copies of what it needs, not references to the
// caller's variables.
void DesktopShare::onMain(std::function<void()> work) {
  if (QThread::currentThread() == thread()) return work();
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Without a check the network counts as working, whereas a missing canOpenURL or openURL counts as
// a refusal.
bool DesktopShare::isNetworkWorking() { return !calls_.networkWorking || calls_.networkWorking(); }

bool DesktopShare::canOpenURL(const std::string& url) { return calls_.canOpenURL && calls_.canOpenURL(url); }

bool DesktopShare::openURL(const std::string& url) {
  if (!calls_.openURL) return false;
  if (QThread::currentThread() == thread()) return calls_.openURL(url);
  onMain([this, url] { calls_.openURL(url); });
  // From another thread the result is not known yet: true means that the request was queued, not
  // that the link opened.
  return true;
}

void DesktopShare::showInFolder(const std::filesystem::path& file) {
  if (file.empty()) return;
  onMain([this, file] {
    const std::string url = desktop::fileUrl(std::filesystem::absolute(file).string());
    // The file manager's answer may come after this object is gone, so the fallback holds a
    // guarded pointer and its own copy of the folder. For /tmp/out/a.jpg that folder is /tmp/out.
    const QPointer<DesktopShare> self(this);
    const auto fallBack = [self, folder = std::filesystem::absolute(file).parent_path().string()](bool shown) {
      // No file manager answered over the bus: the folder opens with its handler.
      if (!shown && self && self->calls_.spawn) self->calls_.spawn({"xdg-open", folder});
    };
    if (calls_.showItems)
      calls_.showItems({url}, fallBack);
    else
      fallBack(false);
  });
}

void DesktopShare::setTaskbarProgress(double progress, bool visible) {
  if (calls_.taskbarProgress) calls_.taskbarProgress(progress, visible);
}

// The caller owns the returned object until it passes it on; QClipboard::setMimeData takes it
// over.
QMimeData* DesktopShare::clipboardDataForFile(const std::filesystem::path& file) {
  auto* data = new QMimeData;
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(file).string()));
  data->setUrls({url});
  // File managers of GNOME's family paste a copied file from this.
  data->setData("x-special/gnome-copied-files", "copy\n" + url.toEncoded());
  // A test for the prefix: image/jpeg passes, video/mp4 does not. A photo that cannot be decoded
  // is still copied as a URL.
  if (desktop::mimeTypeOfFile(file.string()).rfind("image/", 0) == 0) {
    const QImage picture = pictureOf(file);
    if (!picture.isNull()) data->setImageData(picture);
  }
  return data;
}

// The type identifier is not used; showMenu finds the type from the file itself. Both arguments
// are captured by value because the menu may be built after this returns.
void DesktopShare::presentOpenInMenu(const std::filesystem::path& file, const std::string&,
                                     std::function<void(bool)> dismissed) {
  onMain([this, file, dismissed] { showMenu(file, dismissed); });
}

void DesktopShare::showMenu(const std::filesystem::path& file, std::function<void(bool)> dismissed) {
  // Closing the old menu makes it report to its own dismissed function, with its own flag, so the
  // two requests do not mix.
  if (menu_) menu_->close();  // one menu at a time: a new one replaces the old
  auto* menu = new QMenu(menuParent_);
  menu->setObjectName("openInMenu");
  menu->setAccessibleName("Share the exported file");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const ThemeColours& colours = themeColours();
  menu->setStyleSheet(
      QString("QMenu { background: #F4F3F3; border: 1px solid #C5C3C4; padding: 6px 0; }"
              "QMenu::item { padding: 7px 32px 7px 14px; color: %1; }"
              "QMenu::item:selected { background: %2; color: %3; }"
              "QMenu::item:disabled { color: #8A8A8A; }"
              "QMenu::separator { height: 1px; background: #C5C3C4; margin: 5px 10px; }"
              "QMenu::icon { padding-left: 12px; }")
          .arg(cssColour(colours.ink), cssColour(colours.active), cssColour(colours.onActive)));
  // Shared ownership, because popup() returns at once and the actions' lambdas use the flag after
  // this method has ended. It stays false when the menu is closed without a choice, and dismissed
  // then gets false.
  auto handedOver = std::make_shared<bool>(false);

  const std::string type = desktop::mimeTypeOfFile(file.string());
  const auto apps = desktop::applicationsForMimeType(type, calls_.folders ? calls_.folders() : desktop::XdgFolders{},
                                                     kOwnEntries);
  // The heading of the applications (a section would lose its title under the style).
  QAction* heading = menu->addAction("Open with");
  heading->setEnabled(false);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  if (apps.empty()) menu->addAction("No application opens this file")->setEnabled(false);
  for (const desktop::DesktopEntry& app : apps) {
    QAction* action = menu->addAction(QIcon::fromTheme(QString::fromStdString(app.icon)), QString::fromStdString(app.name));
    action->setObjectName(QString::fromStdString("openWith:" + app.id));
    // The entry and the path are copied, as the loop variable and the parameter are gone by the
    // time the action triggers. A failed start is logged and leaves the flag as it was.
    connect(action, &QAction::triggered, this, [this, app, file, handedOver] {
      const bool started = desktop::openFileWith(app, std::filesystem::absolute(file).string(), calls_.spawn);
      if (!started) diag::log("Could not open " + file.string() + " with " + app.id);
      *handedOver = *handedOver || started;
    });
  }
  menu->addSeparator();
  QAction* show = menu->addAction("Show in folder");
  show->setObjectName("showInFolder");
  connect(show, &QAction::triggered, this, [this, file, handedOver] {
    showInFolder(file);
    *handedOver = true;
  });
  QAction* copy = menu->addAction("Copy");
  copy->setObjectName("copyFile");
  connect(copy, &QAction::triggered, this, [file, handedOver] {
    QApplication::clipboard()->setMimeData(clipboardDataForFile(file));
    *handedOver = true;
  });
  // After the chosen action has run: QMenu hides before it triggers.
  connect(menu, &QMenu::aboutToHide, this, [this, dismissed, handedOver] {
    QMetaObject::invokeMethod(this, [dismissed, handedOver] { if (dismissed) dismissed(*handedOver); },
                              Qt::QueuedConnection);
  });
  menu_ = menu;
  QWidget* over = menuParent_ ? menuParent_.data() : nullptr;
  const QPoint at = over ? over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2)) : QPoint();
  // Moves the corner back by half the menu's size to centre it: over an 800 x 600 widget at (100,
  // 50) the centre is (500, 350), so a 200 x 160 menu opens at (400, 270).
  menu->popup(at - QPoint(menu->sizeHint().width() / 2, menu->sizeHint().height() / 2));
}

}  // namespace orvane::ui
