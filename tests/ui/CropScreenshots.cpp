/*
 * Drives a real editor page through cropping and zooming by clicking its widgets, and hands the
 * page to the caller's save function at each stage. The photo is imported once into a library
 * under the work folder, then each layout gets a page of its own while the edit and pipeline state
 * are shared between them. The steps build on one another: the crop has to be applied before the
 * zoom, which shows the cropped photo. Waits that run out are added to the returned count, while a
 * missing photo counts as nothing.
 */
#include "tests/ui/CropScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <iostream>

#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/CropRotate.h"
#include "platform/photos/Importer.h"
#include "platform/prefs/PreferencesStore.h"
#include "ui/editor/CropRotatePanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/RenderView.h"
#include "ui/editor/RotationWheelView.h"
#include "ui/editor/ViewportZoomController.h"

namespace orvane::ui {
namespace fs = std::filesystem;
namespace {

constexpr const char* kPhoto = "IMG_20191224_234846.jpg";

// Keeps Qt's events running while it waits, since the conditions depend on work delivered through
// the event loop. The condition is asked once more at the end, so one met just as the time ran out
// still counts.
bool waitFor(const std::function<bool()>& ready, int ms = 60000) {
  QElapsedTimer waited;
  waited.start();
  while (!ready() && waited.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return ready();
}

}  // namespace

int saveCropScreenshots(const fs::path& media, const fs::path& work,
                        const std::function<void(QWidget&, const QString&)>& save) {
  if (!fs::exists(media / kPhoto)) {
    std::cerr << "no " << (media / kPhoto).string() << " (ORVANE_TEST_MEDIA): the crop and zoom pictures skipped\n";
    return 0;
  }
  const fs::path root = work / "crop";
  fs::create_directories(root);
  auto library = photos::Library::open(root / "Library");
  if (!library) return 1;
  photos::importFiles(*library, {media / kPhoto});
  std::optional<photos::Asset> asset;
  for (const photos::Asset& a : library->fetchAssets()) asset = a;

  prefs::PreferencesStore store((root / "prefs.json").string());
  UserDefaultsManager::SaveDateStampState("NO", store);
  PresetManager presets;
  EditManager edit(presets, true);
  PipelineStateManager state;
  int failures = 0;
  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const auto& layout : layouts) {
    EditorPage page({store, edit, state, presets, root / "Library", root / "container", {}, {}}, asset);
    page.resize(layout.size);
    page.show();
    page.session().selectFilmNamed("Kiteday 100");
    page.TriggerImageProcessing();
    // A picture alone is not enough, as renders still queued could replace it.
    if (!waitFor([&] { return !page.renderView()->picture().empty() && page.session().rendersWaiting() == 0; })) {
      std::cerr << "the editor drew nothing: the crop pictures skipped\n";
      return failures + 1;
    }
    CropRotatePanel* panel = page.cropPanel();
    QTest::mouseClick(page.findChild<QWidget*>("CropRotateButton"), Qt::LeftButton);
    waitFor([&] { return panel->isVisible() && !panel->findChild<QWidget*>("cropProgressClock")->isVisible(); });
    const auto shoot = [&](const QString& what) {
      // Lets the last click's pending events, repaints included, run before the picture is taken.
      QApplication::processEvents();
      save(page, QString("crop-%1-%2.png").arg(what, layout.name));
    };
    QTest::mouseClick(panel->ratioButton(0), Qt::LeftButton);  // 16:9
    shoot("ratio-16x9");
    QTest::mouseClick(panel->ratioButton(3), Qt::LeftButton);  // 1:1
    shoot("ratio-1x1");
    // Tapping the chosen ratio again clears it, so the straightened picture has no fixed ratio.
    QTest::mouseClick(panel->ratioButton(3), Qt::LeftButton);  // back to the photo's own
    QTest::mouseClick(panel->rotateButton(), Qt::LeftButton);
    panel->wheel()->settle(panel->tool().wheel().offsetForAngle(-7.5));
    shoot("straightened");
    QTest::mouseClick(panel->useButton(), Qt::LeftButton);
    if (!waitFor([&] { return !panel->isVisible(); })) ++failures;

    // The cropped photo, zoomed to one photo pixel per screen pixel, its region drawn.
    bool shown = false;
    // Connected before the zoom starts, so that a frame shown early is not missed.
    QObject::connect(page.zoomController(), &ViewportZoomController::zoomFrameShown, [&shown] { shown = true; });
    page.session().waitForRenders();
    page.zoomController()->zoomToActualPixels();
    if (!waitFor([&] { return shown; })) ++failures;
    save(page, QString("editor-zoomed-%1.png").arg(layout.name));
    // Closing the editor also ends the zoom in the shared state, so the next layout starts
    // unzoomed.
    page.navigateToStartScreen(false);
  }
  return failures;
}

}  // namespace orvane::ui
