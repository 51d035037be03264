/*
 * Opens one library photo in a real editor page, once at a phone size and once at a tablet size,
 * and hands the page to the caller's `save` in three states: a slide film chosen, FADE moved, and
 * GRAIN moved with both sliders. Each change asks the session for a render and gets a request
 * number, and the page is saved after waiting for that frame. The store, edit manager and pipeline
 * state are the caller's and are changed along the way.
 */
#include "tests/ui/StripScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <iostream>

#include "catalog/UserDefaultsManager.h"
#include "platform/photos/Importer.h"
#include "ui/editor/AdjustmentsPanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditorStrips.h"
#include "ui/editor/FilmNameLabel.h"
#include "ui/editor/FilmStripView.h"
#include "ui/kit/AnimationTime.h"
#include "ui/kit/CategoryCarousel.h"

namespace orvane::ui {
namespace fs = std::filesystem;

// Gives 0 both when the pictures were handed to `save` and when they were skipped for lack of the
// photo or library, and 1 when the import left no asset. What `save` itself meets is not counted.
int saveStripScreenshots(prefs::PreferencesStore& store, EditManager& edit, PipelineStateManager& state,
                         PresetManager& presets, const fs::path& work, const fs::path& media,
                         const std::function<void(QWidget&, const QString&)>& save) {
  const fs::path photo = media / "IMG_20191224_234846.jpg";
  auto library = photos::Library::open(work / "StripLibrary");
  if (!library || !fs::exists(photo)) {
    std::cerr << "no " << photo.string() << " (ORVANE_TEST_MEDIA): the strips' screenshots skipped\n";
    return 0;
  }
  photos::importFiles(*library, {photo});
  const auto assets = library->fetchAssets();
  if (assets.count() == 0) return 1;
  const photos::Asset asset = assets[0];
  // Set for the whole process and not put back, so that no picture catches an animation halfway.
  setKitAnimationTimeScale(0);

  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const auto& layout : layouts) {
    // Written before each page is built, since the step to the slide films below moves the
    // carousel on.
    UserDefaultsManager::SaveFilterCategory(0, store);  // the carousel opens on the negatives
    EditorServices services{store, edit, state, presets, work / "StripLibrary", work / "container", {}, {}};
    EditorPage page(std::move(services), asset);
    page.resize(layout.size);
    page.show();
    quint64 drawn = 0;
    QObject::connect(&page, &EditorPage::frameShown, [&drawn](quint64 request) { drawn = request; });
    // Waits until the frame of `request` or a later one is shown, no render is queued and the
    // thumbnails are done. With request 7 and frame 6 drawn it goes on waiting. After 60 seconds
    // it gives up silently and the page is saved as it stands.
    const auto settle = [&](std::uint64_t request) {
      QElapsedTimer waited;
      waited.start();
      while ((drawn < request || page.session().rendersWaiting() > 0 || !page.strips()->thumbnails().finished()) &&
             waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      QApplication::processEvents();
    };
    EditorStrips& strips = *page.strips();

    // The film strip on the slide films, one of them chosen by a click.
    strips.carousel()->scrollRight();
    QApplication::processEvents();
    ButtonStrip* films = strips.filmStrip()->strip();
    films->tap(2);
    settle(page.session().TriggerImageProcessing());
    save(page, QString("strips-films-%1.png").arg(layout.name));

    // A tool with one slider (FADE), then one with two (GRAIN), each moved.
    strips.filmNameLabel()->hide();
    page.adjustmentsButtonClick();
    const auto showTool = [&](const char* name, int first, int second) {
      const int index = strips.toolState().indexOf(name);
      strips.adjustments()->toolStrip()->strip()->tap(index);
      AdjustmentsPanel* panel = strips.adjustments();
      panel->slider(false)->setValue(first);
      // The signals are sent by hand in the order of a real drag: moved, then touchUp.
      emit panel->slider(false)->moved(first);
      emit panel->slider(false)->touchUp(first, false);
      // Zero means the tool has no second slider to move.
      if (second != 0) {
        panel->slider(true)->setValue(second);
        emit panel->slider(true)->moved(second);
        emit panel->slider(true)->touchUp(second, false);
      }
      settle(page.session().TriggerImageProcessing());
    };
    showTool("FADE", 35, 0);
    save(page, QString("strips-tool-one-slider-%1.png").arg(layout.name));
    showTool("GRAIN", 45, -20);
    save(page, QString("strips-tool-two-sliders-%1.png").arg(layout.name));
    page.navigateToStartScreen(false);
  }
  return 0;
}

}  // namespace orvane::ui
