// The photo picker over a library of 10,000 photos, as a user meets it, on the real
// widgets (the offscreen platform when there is no display), in a 1194 x 834 window:
//   - opening the picker to a filled first screen (the album grid with its covers), and
//     opening the 10,000-photo album to its first screen of thumbnails, warm: the
//     thumbnail files exist, the picker (and its memory caches) is new each time;
//   - a scroll through the whole album at 60 frames a second: the time of every paint
//     of the grid, while thumbnails arrive and those scrolled past are dropped;
//   - the memory the thumbnails take meanwhile: the grid's own cache and the process.
// The library is made once (small generated JPEGs, put in through the library's own
// change requests) and kept beside the program for later runs. Exits 1 when the open
// takes 300 ms or more, a frame's paint 16 ms or more, or the thumbnails outgrow their
// budget.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QThread>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/image/io/ImageWriter.h"
#include "platform/photos/PhotoLibrary.h"
#include "ui/kit/PageStack.h"
#include "ui/picker/PickerCollectionViewController.h"
#include "ui/picker/PickerMasterViewController.h"
#include "ui/picker/PickerNavigationController.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::ui;

namespace {

constexpr int kPhotos = 10000;
constexpr double kOpenGoalMs = 300;
constexpr double kFrameGoalMs = 16;
constexpr int kScrollPixelsPerFrame = 240;  // a brisk flick: the whole album in about 12 s

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

img::Bitmap picture(int i) {
  img::Bitmap b = img::Bitmap::make(256, 192, img::PixelFormat::RGBA8);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      p[0] = std::uint8_t(x + i * 3), p[1] = std::uint8_t(y * 2 + i * 7), p[2] = std::uint8_t((x ^ y) + i), p[3] = 255;
    }
  return b;
}

// 10,000 photos with distinct pictures and dates, added in batches as an import would.
bool makeLibrary(const fs::path& root) {
  if (fs::exists(root / "complete")) return true;
  fs::remove_all(root);
  const auto library = photos::Library::open(root);
  if (!library) return false;
  const fs::path source = root.parent_path() / "picker-bench-source";
  fs::create_directories(source);
  std::printf("making a library of %d photos in %s (once)\n", kPhotos, root.c_str());
  constexpr int kBatch = 500;
  for (int start = 0; start < kPhotos; start += kBatch) {
    std::vector<fs::path> files;
    for (int i = start; i < start + kBatch; ++i) {
      char taken[32], name[32];
      std::snprintf(taken, sizeof taken, "20%02d:%02d:%02d %02d:%02d:%02d", 10 + i / 1000, 1 + i / 84 % 12,
                    1 + i / 3 % 28, i % 24, i % 60, i / 7 % 60);
      std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
      img::Properties properties = img::Properties::object();
      properties["{Exif}"]["DateTimeOriginal"] = taken;
      if (!img::writeImage(picture(i), source / name, img::WriteFormat::JPEG, properties)) return false;
      files.push_back(source / name);
    }
    std::string error;
    if (!library->performChangesAndWait(
            [&](photos::ChangeRequest& r) {
              for (const fs::path& f : files) r.createAssetFromImage(f);
            },
            &error)) {
      std::fprintf(stderr, "cannot add photos: %s\n", error.c_str());
      return false;
    }
    for (const fs::path& f : files) fs::remove(f);
  }
  fs::remove_all(source);
  std::ofstream(root / "complete") << kPhotos << "\n";
  return true;
}

template <typename Done>
bool waitUntil(Done done, int timeoutMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

bool albumsFilled(PickerMasterViewController* albums) {
  const auto [first, last] = albums->visibleItems();
  if (last == 0) return false;
  for (std::size_t i = first; i < last; ++i)
    if (!albums->cell(i).image) return false;
  return true;
}

bool gridFilled(PickerCollectionViewController* grid) {
  const auto [first, last] = grid->visibleItems();
  if (last == 0) return false;
  for (std::size_t i = first; i < last; ++i)
    if (!grid->cell(i).thumbnailImage) return false;
  return true;
}

struct Opened {
  double albumsMs = -1, gridMs = -1;
};

// A new picker: the time to its album grid with covers, then to the big album's first
// screen of thumbnails.
Opened openOnce(const std::shared_ptr<photos::Library>& library, std::unique_ptr<PickerNavigationController>& keep) {
  Opened opened;
  QElapsedTimer timer;
  timer.start();
  auto picker = std::make_unique<PickerNavigationController>(library, PickerNavigationController::Hooks{});
  picker->resize(1194, 834);
  picker->show();
  if (!waitUntil([&] { return albumsFilled(picker->pickerMasterViewController()); })) return opened;
  opened.albumsMs = timer.nsecsElapsed() / 1e6;
  timer.restart();
  PickerMasterViewController* albums = picker->pickerMasterViewController();
  albums->setCurrentItem(0);
  albums->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(albums, &enter);
  PickerCollectionViewController* grid = picker->collectionViewController();
  if (!grid || !waitUntil([&] { return gridFilled(grid); })) return opened;
  opened.gridMs = timer.nsecsElapsed() / 1e6;
  keep = std::move(picker);
  return opened;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  PageStack::setAnimationsEnabled(false);
  const fs::path root = fs::read_symlink("/proc/self/exe").parent_path() / "picker-bench-library";
  if (!makeLibrary(root)) return 2;
  const auto library = photos::Library::open(root);
  if (!library || library->fetchAssets().count() != kPhotos) {
    std::fprintf(stderr, "the bench library at %s is not whole; remove it and run again\n", root.c_str());
    return 2;
  }

  // The first open makes the thumbnail files of the first screens (the cold case).
  std::unique_ptr<PickerNavigationController> picker;
  const Opened cold = openOnce(library, picker);
  std::printf("cold open (thumbnail files made): albums %.1f ms, album of %d photos %.1f ms\n", cold.albumsMs, kPhotos,
              cold.gridMs);
  std::vector<double> albumRuns, gridRuns;
  for (int run = 0; run < 7; ++run) {
    picker.reset();
    const Opened warm = openOnce(library, picker);
    if (warm.albumsMs < 0 || warm.gridMs < 0) {
      std::fprintf(stderr, "orvane-picker-bench: the first screen was not filled\n");
      return 1;
    }
    albumRuns.push_back(warm.albumsMs);
    gridRuns.push_back(warm.gridMs);
  }
  const double openMs = median(albumRuns), gridMs = median(gridRuns);
  std::printf("warm open to the filled album grid: median %.1f ms (goal < %.0f ms)\n", openMs, kOpenGoalMs);
  std::printf("warm opening of the %d-photo album to its filled first screen: median %.1f ms (goal < %.0f ms)\n",
              kPhotos, gridMs, kOpenGoalMs);

  // The scroll: one frame every 16.7 ms, each moving the grid on and painting it.
  PickerCollectionViewController* grid = picker->collectionViewController();
  QScrollBar* bar = grid->verticalScrollBar();
  bar->setValue(0);
  QApplication::processEvents();
  const long rssBefore = residentKb();
  std::vector<double> paints, paintCpu;
  qsizetype mostThumbnailBytes = 0;
  long mostRss = rssBefore;
  std::size_t framesFilled = 0;
  QElapsedTimer clock;
  clock.start();
  for (int frame = 0;; ++frame) {
    const qint64 due = qint64(frame) * 16667;  // microseconds
    while (clock.nsecsElapsed() / 1000 < due) {
      QApplication::processEvents(QEventLoop::AllEvents, 1);
      QThread::usleep(200);
    }
    const int target = std::min(bar->maximum(), frame * kScrollPixelsPerFrame);
    bar->setValue(target);
    QElapsedTimer paint;
    const double cpuStart = threadCpuMs();
    paint.start();
    grid->viewport()->repaint();
    paints.push_back(paint.nsecsElapsed() / 1e6);
    paintCpu.push_back(threadCpuMs() - cpuStart);
    framesFilled += gridFilled(grid) ? 1 : 0;
    mostThumbnailBytes = std::max(mostThumbnailBytes, grid->thumbnailBytes());
    if (frame % 30 == 0) mostRss = std::max(mostRss, residentKb());
    if (target == bar->maximum()) break;
  }
  const double scrollSeconds = clock.nsecsElapsed() / 1e9;
  std::vector<double> sorted = paints;
  std::sort(sorted.begin(), sorted.end());
  const double worst = sorted.back(), p99 = sorted[sorted.size() * 99 / 100];
  double total = 0;
  for (const double p : paints) total += p;
  std::sort(paintCpu.begin(), paintCpu.end());
  std::printf("scroll of the whole album (%zu frames in %.1f s, %d px a frame): paint mean %.2f ms, p99 %.2f ms, "
              "worst %.2f ms (goal: every frame < %.0f ms); %zu frames (%.0f %%) had every cell's thumbnail\n",
              paints.size(), scrollSeconds, kScrollPixelsPerFrame, total / paints.size(), p99, worst, kFrameGoalMs,
              framesFilled, 100.0 * framesFilled / paints.size());
  std::printf("  the same paints in CPU time of the interface thread (what they cost, whatever else runs): "
              "p99 %.2f ms, worst %.2f ms\n",
              paintCpu[paintCpu.size() * 99 / 100], paintCpu.back());
  std::printf("thumbnail memory: the grid's cache at most %.1f MB (budget %.1f MB); the process grew from %.1f MB "
              "to at most %.1f MB during the scroll; %zu thumbnail jobs left waiting at the end\n",
              mostThumbnailBytes / 1048576.0, grid->thumbnailBudget() / 1048576.0, rssBefore / 1024.0,
              mostRss / 1024.0, grid->work().waiting());

  const bool met = openMs < kOpenGoalMs && gridMs < kOpenGoalMs && worst < kFrameGoalMs &&
                   mostThumbnailBytes <= grid->thumbnailBudget();
  std::printf("%s\n", met ? "every picker target met" : "picker target NOT MET");
  picker.reset();
  return met ? 0 : 1;
}
