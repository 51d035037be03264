// The editor's film and tool strips on their real widgets (the offscreen platform when
// there is no display), with a 24-megapixel photo (the test media's Sony 6000 x 4000
// JPEG, or one made here like it when the media are missing):
//   - every film's thumbnail of the photo, from the editor page opened (the photo
//     already decoded and its viewport copy made) to the last thumbnail made, median of
//     five pages; meanwhile the longest the event loop was kept from running, and the
//     time from a slider move to its frame while the thumbnails are made;
//   - a slider dragged for 5 seconds at 60 moves a second through the page's slider
//     entry points, with a typical look (film at 80 %, grain, vignette, clarity, sharpen;
//     the drag moves FADE): the median and 95th percentile of the time from a move to the
//     first frame drawn that shows it (or a later move), and the most renders waiting.
// Windows: a tablet-sized 1194 x 834 and a phone-sized 390 x 844, at the device pixel
// ratio QT_SCALE_FACTOR gives (2 when unset). Exits 1 when the thumbnails take 1.5 s or
// more, or a drag's median is 50 ms or more.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "bench/ImageBenchSupport.h"
#include "bench/Percentile.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageWriter.h"
#include "platform/photos/Importer.h"
#include "ui/editor/AdjustmentsPanel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/EditorStrips.h"
#include "ui/editor/RenderView.h"
#include "ui/kit/AnimationTime.h"
#include "ui/shell/QtMainQueue.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;
using Clock = std::chrono::steady_clock;

namespace {

using bench_support::percentile;

constexpr double kThumbnailGoalMs = 1500, kDragGoalMs = 50;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

fs::path photo24MP(const fs::path& work) {
  const char* media = std::getenv("ORVANE_TEST_MEDIA");
  const fs::path sony = fs::path(media ? media : "build/test-media") / "sony-alpha-6000.jpg";
  if (const auto decoded = fs::exists(sony) ? img::readImage(sony) : std::nullopt;
      decoded && decoded->bitmap.width() * decoded->bitmap.height() >= 24'000'000)
    return sony;
  const fs::path made = work / "photo-24mp.jpg";
  std::printf("no 24-megapixel photo in the test media: making %s\n", made.c_str());
  img::writeImage(bench_support::photo(6000, 4000, img::PixelFormat::RGBA8), made, img::WriteFormat::JPEG,
                  img::Properties::object());
  return made;
}

// Slider moves and the frames that show them: a move is shown by the first render
// requested after it (which takes the newest value), once that render's frame is drawn.
class MoveToFrame {
 public:
  explicit MoveToFrame(EditorPage& page) : page_(page) {
    QObject::connect(&page, &EditorPage::frameShown, &page, [this](quint64 request) {
      const auto now = Clock::now();
      std::erase_if(waiting_, [&](const Move& m) {
        if (m.shownBy > request) return false;
        times_.push_back(ms(now - m.at));
        return true;
      });
    });
  }
  void send(ToolSlider* slider, QEvent::Type type, int value) {
    const QPointF local(slider->xForValue(value), slider->height() / 2.0);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, slider->mapToGlobal(local), button, held, Qt::NoModifier);
    waiting_.push_back({page_.session().requestsMade() + 1, Clock::now()});
    QApplication::sendEvent(slider, &event);
  }
  bool settled() const { return waiting_.empty() && page_.session().rendersWaiting() == 0; }
  const std::vector<double>& times() const { return times_; }

 private:
  struct Move {
    std::uint64_t shownBy;
    Clock::time_point at;
  };
  EditorPage& page_;
  std::vector<Move> waiting_;
  std::vector<double> times_;
};

struct Bench {
  Bench(prefs::PreferencesStore& s, fs::path root, photos::Asset a) : store(s), libraryRoot(std::move(root)), asset(std::move(a)) {}
  prefs::PreferencesStore& store;
  fs::path libraryRoot;
  photos::Asset asset;
  PresetManager presets;
  EditManager edits{presets, false};
  PipelineStateManager state;

  std::unique_ptr<EditorPage> open(QSize window) {
    EditorServices services{store, edits, state, presets, libraryRoot, libraryRoot.parent_path() / "container",
                            {}, [] { return true; }};
    auto page = std::make_unique<EditorPage>(std::move(services), asset);
    page->resize(window);
    page->show();
    QApplication::processEvents();
    return page;
  }

  static void waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 2);
  }

  static ToolSlider* fadeSlider(EditorPage& page) {
    page.adjustmentsButtonClick();
    EditorStrips& strips = *page.strips();
    strips.adjustments()->toolStrip()->strip()->tap(strips.toolState().indexOf("FADE"));
    return strips.adjustments()->slider(false);
  }

  struct Thumbnails {
    double openMs = 0, readyMs = 0, longestStallMs = 0;
    std::vector<double> moves;
  };
  Thumbnails thumbnails(QSize window) {
    Thumbnails result;
    // The page opens the photo (a blocking step of its own) and starts the thumbnails.
    const auto opening = Clock::now();
    auto page = open(window);
    const auto started = Clock::now();
    result.openMs = ms(started - opening);
    auto last = started;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const auto now = Clock::now();
      result.longestStallMs = std::max(result.longestStallMs, ms(now - last));
      last = now;
    });
    tick.start(2);
    ToolSlider* slider = fadeSlider(*page);
    MoveToFrame meter(*page);
    meter.send(slider, QEvent::MouseButtonPress, 0);
    int value = 0;
    QTimer moves;
    QObject::connect(&moves, &QTimer::timeout, [&] { meter.send(slider, QEvent::MouseMove, value = (value + 7) % 100); });
    moves.start(40);
    FilmThumbnails& made = page->strips()->thumbnails();
    waitUntil([&] { return made.finished(); });
    result.readyMs = ms(Clock::now() - started);
    moves.stop();
    tick.stop();
    meter.send(slider, QEvent::MouseButtonRelease, value);
    waitUntil([&] { return meter.settled(); });
    result.moves = meter.times();
    page->navigateToStartScreen(false);
    return result;
  }

  struct Drag {
    std::vector<double> times;
    int moves = 0, mostWaiting = 0;
    std::uint64_t renders = 0;
    QSize frame;
  };
  Drag drag(QSize window) {
    auto page = open(window);
    EditorSession& session = page->session();
    waitUntil([&] { return page->strips()->thumbnails().finished(); });
    session.selectFilmNamed("Kiteday 100");
    for (const auto& [tool, position] : {std::pair{"STRENGTH", 80}, {"GRAIN", 40}, {"VIGNETTE", 40}, {"CLARITY", 30},
                                         {"SHARPEN", 20}})
      session.setSliderPosition(tool, position, false, nullptr);
    ToolSlider* slider = fadeSlider(*page);
    page->TriggerImageProcessing();
    waitUntil([&] { return session.rendersWaiting() == 0; });
    QApplication::processEvents();

    MoveToFrame meter(*page);
    Drag result;
    const std::uint64_t rendersBefore = session.requestsMade();
    meter.send(slider, QEvent::MouseButtonPress, 0);
    const auto start = Clock::now();
    // 60 moves a second for 5 seconds, sweeping the slider once a second.
    for (int k = 1; k <= 300; ++k) {
      const auto due = start + std::chrono::microseconds(k * 16667);
      while (Clock::now() < due) QApplication::processEvents(QEventLoop::AllEvents, 1);
      const int phase = k % 120;
      meter.send(slider, QEvent::MouseMove, phase < 60 ? phase * 100 / 60 : (120 - phase) * 100 / 60);
      ++result.moves;
    }
    meter.send(slider, QEvent::MouseButtonRelease, slider->value());
    waitUntil([&] { return meter.settled(); });
    result.times = meter.times();
    result.mostWaiting = session.mostRendersWaiting();
    const img::Bitmap shown = page->renderView()->picture();
    result.frame = QSize(shown.width(), shown.height());
    result.renders = session.requestsMade() - rendersBefore;
    page->navigateToStartScreen(false);
    return result;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!getenv("QT_SCALE_FACTOR")) setenv("QT_SCALE_FACTOR", "2", 1);
  // A private home: nothing of the user's settings or library is read or written.
  const fs::path work = fs::temp_directory_path() / ("orvane-strips-bench-" + std::to_string(getpid()));
  for (const char* dir : {"config", "data", "state", "runtime"}) fs::create_directories(work / dir);
  fs::permissions(work / "runtime", fs::perms::owner_all);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
  QApplication app(argc, argv);
  QtMainQueue mainQueue;
  dispatch::setMainQueue(&mainQueue);
  setKitAnimationTimeScale(0);

  const fs::path photo = photo24MP(work);
  auto library = photos::Library::open(work / "Library");
  photos::importFiles(*library, {photo});
  const auto assets = library->fetchAssets();
  if (assets.count() == 0) {
    std::fprintf(stderr, "orvane-strips-bench: the photo could not be imported\n");
    return 1;
  }
  prefs::PreferencesStore store((work / "prefs.json").string());
  Bench bench{store, work / "Library", assets[0]};
  std::printf("photo %s, device pixel ratio %s\n", photo.c_str(), getenv("QT_SCALE_FACTOR"));

  bool met = true;
  const struct {
    const char* name;
    QSize size;
  } windows[] = {{"tablet 1194 x 834", {1194, 834}}, {"phone 390 x 844", {390, 844}}};
  for (const auto& window : windows) {
    std::vector<double> opened, ready, stalls, moves;
    bench.thumbnails(window.size);  // a warm-up: the films' files, the first allocations
    for (int run = 0; run < 5; ++run) {
      const Bench::Thumbnails t = bench.thumbnails(window.size);
      opened.push_back(t.openMs);
      ready.push_back(t.readyMs);
      stalls.push_back(t.longestStallMs);
      moves.insert(moves.end(), t.moves.begin(), t.moves.end());
    }
    const double readyMs = percentile(ready, 0.5);
    std::printf("%s: the page opened the photo in %.0f ms; all film thumbnails ready %.0f ms later (median of 5; "
                "goal < %.0f ms); longest event-loop stall meanwhile %.1f ms (median), slider move to frame "
                "meanwhile median %.1f ms (%zu moves)\n",
                window.name, percentile(opened, 0.5), readyMs, kThumbnailGoalMs, percentile(stalls, 0.5),
                percentile(moves, 0.5), moves.size());
    if (readyMs >= kThumbnailGoalMs) met = false, std::printf("  thumbnails NOT MET\n");

    const Bench::Drag d = bench.drag(window.size);
    const double median = percentile(d.times, 0.5);
    std::printf("%s: 5 s drag at 60 moves a second on %d x %d frames (%d moves, %llu renders, at most %d "
                "waiting): move to frame median %.1f ms, p95 %.1f ms (goal: median < %.0f ms)\n",
                window.name, d.frame.width(), d.frame.height(), d.moves, static_cast<unsigned long long>(d.renders),
                d.mostWaiting, median, percentile(d.times, 0.95), kDragGoalMs);
    if (median >= kDragGoalMs || d.times.size() < std::size_t(d.moves)) met = false, std::printf("  drag NOT MET\n");
  }
  dispatch::setMainQueue(nullptr);
  std::error_code ec;
  fs::remove_all(work, ec);
  std::printf("%s\n", met ? "every strips target met" : "strips target NOT MET");
  return met ? 0 : 1;
}
