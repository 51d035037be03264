// The editor screen itself (offscreen when there is no display), as a phone shows it: a
// 390-point-wide window at scale 3, so that the render view is about 1170 device pixels
// wide, with a 24-megapixel JPEG from the library and the typical look. Measures
//   - a tool value change to its new frame drawn on the screen (the render view's paint),
//     60 times: median and 95th percentile;
//   - a slider moving 60 times a second for 5 seconds through the screen's own input
//     coalescing: the most render requests ever waiting.
// Exits 1 when the median is 50 ms or more, the 95th percentile 80 ms or more, or the
// backlog above 2.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/ImageBenchSupport.h"
#include "bench/Percentile.h"
#include "catalog/EditManager.h"
#include "catalog/PresetManager.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/photos/Importer.h"
#include "platform/prefs/PreferencesStore.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/RenderView.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;

namespace {

using bench_support::percentile;

constexpr double kMedianGoalMs = 50, kP95GoalMs = 80;
constexpr int kChanges = 60;

// Runs the event loop until the page has drawn a frame asked for after this call.
bool waitForDrawnFrame(EditorPage& page, int timeoutMs = 30000) {
  bool drawn = false;
  const auto connection = QObject::connect(&page, &EditorPage::frameShown, [&drawn] { drawn = true; });
  QElapsedTimer clock;
  clock.start();
  while (!drawn && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  QObject::disconnect(connection);
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_SCALE_FACTOR", "3", 1);
  QTemporaryDir home;
  const fs::path root = home.path().toStdString();
  for (const char* dir : {"config", "data", "tmp", "runtime"}) fs::create_directories(root / dir);
  fs::permissions(root / "runtime", fs::perms::owner_all);
  setenv("HOME", root.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  QApplication app(argc, argv);
  QtMainQueue mainQueue;
  dispatch::setMainQueue(&mainQueue);

  const fs::path photo = root / "photo-24mp.jpg";
  if (!img::writeImage(bench_support::photo(6000, 4000, img::PixelFormat::RGBA8), photo, img::WriteFormat::JPEG,
                       img::Properties::object()))
    return 2;
  const fs::path libraryRoot = root / "Library", container = root / "container";
  fs::create_directories(container);
  const auto library = photos::Library::open(libraryRoot);
  const photos::ImportReport imported = library ? photos::importFiles(*library, {photo}) : photos::ImportReport{};
  if (imported.count(photos::ImportEntry::Status::Imported) != 1) return 2;
  const auto asset = library->fetchAssetsWithLocalIdentifiers({imported.entries[0].localIdentifier});
  if (asset.count() != 1) return 2;

  prefs::PreferencesStore store(root / "prefs.json");
  PresetManager presets;
  EditManager edits(presets, true);
  PipelineStateManager state;
  EditorServices services{store, edits, state, presets, libraryRoot, container, [](const std::string&) {},
                          [] { return true; }};
  int status = 0;
  {
    EditorPage page(std::move(services), asset[0]);
    page.resize(390, 844);
    page.show();
    if (!page.opened() || !waitForDrawnFrame(page)) {
      std::fprintf(stderr, "orvane-editor-page-bench: the photo did not open: %s\n",
                   page.failureMessage().toStdString().c_str());
      return 2;
    }
    // The layout settles and the viewport follows the render view; then the look.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 10);
    page.session().selectFilmNamed("Kiteday 100");
    for (const auto& [tool, position] : {std::pair{"STRENGTH", 80}, {"GRAIN", 40}, {"FADE", 30}, {"VIGNETTE", 40},
                                         {"CLARITY", 30}, {"SHARPEN", 20}})
      page.session().setSliderPosition(tool, position, false, nullptr);
    page.TriggerImageProcessing();
    waitForDrawnFrame(page);
    const QSize viewport = page.renderView()->drawableSize();

    std::vector<double> ms;
    for (int i = 0; i < kChanges; ++i) {
      QElapsedTimer clock;
      clock.start();
      page.toolValueChanged("FADE", 10 + i % 40);
      if (!waitForDrawnFrame(page)) return 2;
      ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double median = percentile(ms, 0.5), p95 = percentile(ms, 0.95);
    std::printf("tool change to the new frame drawn, %d x %d viewport, typical look: median %.1f ms, p95 %.1f ms "
                "(goal: median < %.0f ms, p95 < %.0f ms)\n",
                viewport.width(), viewport.height(), median, p95, kMedianGoalMs, kP95GoalMs);

    // 300 values at 60 Hz, as a dragged slider delivers them; the last one is a release.
    int tick = 0;
    QTimer slider;
    slider.setTimerType(Qt::PreciseTimer);
    slider.setInterval(1000 / 60);
    QObject::connect(&slider, &QTimer::timeout, [&] {
      const int position = 10 + tick % 80;
      if (++tick < 300) return page.toolValueChanged("GRAIN", position);
      page.toolTouchUp("GRAIN", position);
      slider.stop();
    });
    slider.start();
    while (slider.isActive() || page.session().rendersWaiting() > 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const int backlog = int(page.session().mostRendersWaiting());
    std::printf("slider at 60 Hz for 5 s: largest backlog %d requests (goal: at most 2)\n", backlog);
    status = median < kMedianGoalMs && p95 < kP95GoalMs && backlog <= 2 ? 0 : 1;
    std::printf("%s editor screen targets\n", status == 0 ? "met:    " : "NOT MET:");
  }
  dispatch::setMainQueue(nullptr);
  return status;
}
