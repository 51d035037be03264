/*
 * Takes the pictures of the export screens by driving a real EditorPage and handing widgets to the
 * caller's save callback. A photo and a video are imported into a library made in the work folder,
 * and each is opened in a new page per layout. The steps on a page run in order on one thread,
 * with settle() between them so that queued events and timers run before a picture is taken.
 * Alerts and menus are windows of their own, so composite() paints them into the page's picture.
 */
#include "tests/ui/ExportScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <fstream>
#include <iostream>

#include "platform/photos/Importer.h"
#include "ui/output/ExportScreen.h"

namespace orvane::ui {
namespace fs = std::filesystem;
namespace {

void settle(int ms = 100) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The page with the windows over it (an alert, a menu) drawn where they stand.
QPixmap composite(EditorPage& page, QWidget* over) {
  QPixmap picture = page.grab();
  // A lookup that found no window passes null here, and the picture is then the page alone.
  if (!over) return picture;
  QPainter p(&picture);
  const QPoint at = page.mapFromGlobal(over->mapToGlobal(QPoint(0, 0)));
  // A window standing wholly outside the page is centred instead: one of 300x200 on the 390x844
  // page goes to (45, 322). Partial overlap keeps its real place.
  const QRect fitted = QRect(at, over->size()).intersected(page.rect()).isEmpty()
                           ? QRect(QPoint((page.width() - over->width()) / 2, (page.height() - over->height()) / 2),
                                   over->size())
                           : QRect(at, over->size());
  p.drawPixmap(fitted.topLeft(), over->grab());
  return picture;
}

}  // namespace

int saveExportScreenshots(EditorServices services, const fs::path& workFolder, const fs::path& media,
                          const std::function<void(QWidget&, const QString&)>& save) {
  services.libraryRoot = workFolder / "ExportLibrary";
  auto library = photos::Library::open(services.libraryRoot);
  // The share menu lists an application of the screenshots' own, not the machine's.
  const fs::path apps = workFolder / "export-applications";
  fs::create_directories(apps / "applications");
  // The temporary stream closes at the end of the statement, so the entry is on disk before a menu
  // looks for it.
  std::ofstream(apps / "applications/viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Image Viewer\nIcon=image-x-generic\nExec=true %f\n";
  std::ofstream(apps / "applications/mimeinfo.cache") << "[MIME Cache]\nimage/jpeg=viewer.desktop;\n";
  DesktopCalls calls;
  // These calls report success without doing anything, so no browser or application starts during
  // the run.
  calls.networkWorking = [] { return true; };
  calls.canOpenURL = [](const std::string&) { return true; };
  calls.openURL = [](const std::string&) { return true; };
  calls.spawn = [](const std::vector<std::string>&) { return true; };
  calls.folders = [apps] {
    desktop::XdgFolders f;
    f.dataHome = apps.string();
    return f;
  };
  services.desktop = calls;

  int failures = 0;
  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const char* file : {"IMG_20191224_234846.jpg", "VID_20191220_170832.mp4"}) {
    if (!library || !fs::exists(media / file)) {
      std::cerr << "no " << (media / file).string() << " (ORVANE_TEST_MEDIA): export screenshots of it skipped\n";
      continue;
    }
    photos::importFiles(*library, {media / file});
    std::optional<photos::Asset> asset;
    // The asset is found again by its original file name; with several of that name in the
    // library, the last one fetched is used.
    for (const photos::Asset& a : library->fetchAssets())
      for (const photos::AssetResource& r : library->resources(a))
        if (r.originalFilename == file) asset = a;
    const bool video = std::string(file).find("VID_") == 0;
    for (const auto& layout : layouts) {
      EditorPage page(services, asset);
      page.resize(layout.size);
      page.show();
      page.session().selectFilmNamed("Kiteday 100");
      page.TriggerImageProcessing();
      QElapsedTimer waited;
      waited.start();
      // A video is ready once its player has a frame, a photo once no render is waiting. After 60
      // seconds the run goes on with whatever is shown.
      while (waited.elapsed() < 60000 &&
             (page.playerView() ? page.playerView()->currentFrameImage().isNull() : page.session().rendersWaiting() > 0))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (page.playerView()) page.playerView()->PauseVideo();
      page.shareButtonClick();
      settle(300);
      ExportScreen& exports = *page.exportScreen();
      const QString suffix = QString("-%1.png").arg(layout.name);
      // The name carries no media kind, so a strip saved for the video too would reuse the photo's
      // file name.
      if (!video) save(page, "export-strip" + suffix);

      exports.exportOptionClicked("OPTIONS");
      settle();
      save(page, QString("export-options-%1").arg(video ? "video" : "photo") + suffix);
      exports.exportOptionsView()->slideOut();
      settle();

      if (video) {
        // The overlay as an export shows it part way, then its end.
        exports.setUpVideoProgressExportView();
        // The progress is set by hand; no export runs behind the overlay.
        exports.UpdateProgress(0.42);
        settle();
        save(page, "export-progress" + suffix);
        exports.destroyVideoProgressExportView({});
        exports.showAlert("Video exported successfully", "", "OK");
        settle();
        // save takes a widget, so the composed picture is shown through a label of the page's
        // size.
        QLabel end;
        end.setPixmap(composite(page, page.findChild<QMessageBox*>("editorExportAlert")));
        end.setFixedSize(page.size());
        save(end, "export-done" + suffix);
        for (auto* box : page.findChildren<QMessageBox*>()) box->close();
      } else {
        // The share menu of an exported photo.
        const fs::path photo = workFolder / "Orvane-IMG-screenshot.JPG";
        // Both layouts copy to this same path, and without overwriting the second copy would
        // throw.
        fs::copy_file(media / file, photo, fs::copy_options::overwrite_existing);
        exports.desktopShare().presentOpenInMenu(photo, "com.instagram.photo", [](bool) {});
        settle();
        QLabel menu;
        menu.setPixmap(composite(page, exports.desktopShare().openInMenu()));
        menu.setFixedSize(page.size());
        save(menu, "export-share-menu" + suffix);
        if (auto* m = exports.desktopShare().openInMenu()) m->close();
        settle();
      }
      page.navigateToStartScreen(false);
    }
  }
  return failures;
}

}  // namespace orvane::ui
