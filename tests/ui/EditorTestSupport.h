#pragma once
// What the editor's screen tests share: the objects a test opens editor pages with, a
// file of the test media as a library asset, and how far a drawn frame is from a
// reference render.
#include <QImage>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "editor/FramePlacement.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/Importer.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/prefs/PreferencesStore.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/SaveChoreography.h"
#include "ui/shell/QtMainQueue.h"

namespace ui_test {

// The asset of `file` in `library`, imported first (a second import finds the first).
inline std::optional<photos::Asset> importedAsset(photos::Library& library,
                                                          const std::filesystem::path& file) {
  photos::importFiles(library, {file});
  for (const photos::Asset& a : library.fetchAssets())
    for (const photos::AssetResource& r : library.resources(a))
      if (r.originalFilename == file.filename().string()) return a;
  return std::nullopt;
}

// A screen test program's home: a private home folder (ui_test::usePrivateHome) with the
// photo library and the hand-off container in it, and the main queue on Qt's event loop.
// setUp() belongs in initTestCase, tearDown() in cleanupTestCase.
struct EditorTestHome {
  QTemporaryDir home;
  orvane::ui::QtMainQueue mainQueue;
  std::filesystem::path root, libraryRoot, container;
  std::shared_ptr<photos::Library> library;

  // False when the home or the library cannot be made.
  bool setUp() {
    if (!home.isValid()) return false;
    root = home.path().toStdString();
    usePrivateHome(root.string());
    dispatch::setMainQueue(&mainQueue);
    libraryRoot = root / "Library";
    container = root / "container";
    std::filesystem::create_directories(container);
    library = photos::Library::open(libraryRoot);
    return library != nullptr;
  }
  void tearDown() { dispatch::setMainQueue(nullptr); }

  // The file as a library asset; the test fails when the import makes none.
  photos::Asset importOne(const std::filesystem::path& file) {
    if (auto asset = importedAsset(*library, file)) return *asset;
    [] { QFAIL("the import did not make an asset"); }();
    return {};
  }
};

// The objects an editor page is opened with, made again for each test: the settings
// (kept in the home's prefs.json), the presets, the edit manager and the pipeline state;
// and the page a test opened. renew() belongs in init, closePage() in cleanup; the saves'
// choreography runs without its pauses.
struct EditorFixture : EditorTestHome {
  std::unique_ptr<prefs::PreferencesStore> store;
  std::unique_ptr<orvane::PresetManager> presets;
  std::unique_ptr<orvane::EditManager> edit;
  std::unique_ptr<orvane::PipelineStateManager> state;
  std::unique_ptr<orvane::ui::EditorPage> page;

  bool setUp() {
    orvane::ui::SaveChoreography::setTimeScale(0);
    return EditorTestHome::setUp();
  }
  void tearDown() {
    page.reset();
    EditorTestHome::tearDown();
  }

  void renew() {
    store = std::make_unique<prefs::PreferencesStore>((root / "prefs.json").string());
    presets = std::make_unique<orvane::PresetManager>();
    edit = std::make_unique<orvane::EditManager>(*presets, true);
    state = std::make_unique<orvane::PipelineStateManager>();
  }
  void closePage() {
    page.reset();
    state.reset();
  }

  // The services of a page on these objects; the network works unless said otherwise.
  orvane::ui::EditorServices services(std::function<void(const std::string&)> openUrl = {},
                                      std::function<bool()> networkWorking = [] { return true; }) const {
    return {*store, *edit, *state, *presets, libraryRoot, container, std::move(openUrl), std::move(networkWorking)};
  }

  // A new page on `services` showing `asset` (the pending hand-off when empty), shown at
  // `size` once its window is exposed.
  orvane::ui::EditorPage* open(orvane::ui::EditorServices services, std::optional<photos::Asset> asset, QSize size) {
    page = std::make_unique<orvane::ui::EditorPage>(std::move(services), std::move(asset));
    page->resize(size);
    page->show();
    [this] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
    return page.get();
  }

  // Every render asked for is drawn and none is waiting. The page's first renders may be
  // drawn before anyone listens, so a render of its own is asked for last: once that one
  // is drawn, so is every one before it. False when it is not drawn in time.
  bool settle(int timeoutMs = 20000) {
    quint64 drawn = 0;
    auto connection = QObject::connect(page.get(), &orvane::ui::EditorPage::frameShown,
                                       [&drawn](quint64 request) { drawn = request; });
    const quint64 last = page->session().TriggerImageProcessing();
    const bool done = QTest::qWaitFor(
        [&] { return drawn >= last && page->session().rendersWaiting() == 0; }, timeoutMs);
    QObject::disconnect(connection);
    page->session().waitForRenders();
    QTest::qWait(50);  // the last frame's paint
    return done;
  }
};

// The mean difference per channel (0 to 255) between the picture a render view drew and a
// reference render of the same size, over pixels sampled every `step` in both directions,
// `margin` in from the edges, where the editor places the picture in the view's drawable.
struct FrameDifference {
  double mean = 0;
  int samples = 0;
};

inline FrameDifference drawnFrameDifference(const QImage& grabbedView, const img::Bitmap& reference, QSize drawable,
                                            int step, int margin) {
  const QImage grabbed = grabbedView.convertToFormat(QImage::Format_RGBA8888);
  const orvane::FramePlacement place =
      orvane::placeFrame(reference.width(), reference.height(), drawable.width(), drawable.height());
  double difference = 0;
  int samples = 0;
  for (int y = margin; y < reference.height() - margin; y += step)
    for (int x = margin; x < reference.width() - margin; x += step) {
      const int gx = x + int(place.left), gy = y + int(place.top);
      if (gx >= grabbed.width() || gy < 0 || gy >= grabbed.height()) continue;
      ++samples;
      const QRgb drawn = grabbed.pixel(gx, gy);
      const std::uint8_t* want = reference.row(y) + 4 * x;
      difference += std::abs(qRed(drawn) - want[0]) + std::abs(qGreen(drawn) - want[1]) + std::abs(qBlue(drawn) - want[2]);
    }
  return {samples ? difference / (samples * 3) : 0, samples};
}

}  // namespace ui_test
