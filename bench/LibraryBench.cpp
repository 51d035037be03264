// The photo library's everyday costs: importing a thousand small JPEGs, listing the user
// library by creation date, and a picker grid of 30 thumbnails answered from the caches.
// Exits 1 when the grid from the memory cache takes a quarter of a 60 Hz frame or more.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/image/io/ImageWriter.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/Importer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times each call of f on its own and returns the middle time, so one slow run hardly moves the
// result. With 21 runs the sorted index is 10, with ten times on either side. runs must be at
// least 1, as an empty list has no element to return.
template <typename F>
double medianMs(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    f();
    times.push_back(msSince(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void writeSamples(const fs::path& dir, int count) {
  fs::create_directories(dir);
  for (int i = 0; i < count; ++i) {
    img::Bitmap b = img::Bitmap::make(640, 480, img::PixelFormat::RGBA8);
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) {
        std::uint8_t* p = b.row(y) + 4 * x;
        // The casts wrap at 256, so the pixels repeat every 256 pictures: 0 and 256 look the same.
        // The dates below repeat only every 840, so no two of the 1000 files share both.
        p[0] = std::uint8_t(x + i), p[1] = std::uint8_t(y * 3 + i * 7), p[2] = std::uint8_t(i), p[3] = 255;
      }
    char taken[32];
    // Photo 100 gets "2024:05:17 04:40:00". Keeping the day to 1 to 28 makes it valid in every
    // month.
    std::snprintf(taken, sizeof taken, "2024:%02d:%02d %02d:%02d:00", 1 + i % 12, 1 + i % 28, i % 24, i % 60);
    img::Properties properties = img::Properties::object();
    properties["{Exif}"]["DateTimeOriginal"] = taken;
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    img::writeImage(b, dir / name, img::WriteFormat::JPEG, properties);
  }
}

}  // namespace

int main() {
  // mkdtemp writes the unique name over the X characters in place, so it needs a string it can
  // change, not a literal.
  std::string pattern = (fs::temp_directory_path() / "orvane-library-bench-XXXXXX").string();
  const fs::path work = mkdtemp(pattern.data());
  writeSamples(work / "camera", 1000);
  auto library = photos::Library::open(work / "PhotoLibrary");
  if (!library) return 2;

  auto start = Clock::now();
  const auto report = photos::importFiles(*library, {work / "camera"});
  const double importMs = msSince(start);
  std::printf("import 1000 JPEGs (640x480): %.0f ms (%.2f ms a photo), %zu imported\n", importMs, importMs / 1000,
              report.count(photos::ImportEntry::Status::Imported));

  photos::FetchOptions byDate;
  byDate.sortDescriptors = {{"creationDate", false}};
  std::size_t listed = 0;
  const double listMs = medianMs(21, [&] { listed = library->fetchAssets(byDate).count(); });
  std::printf("list the user library by creation date (%zu assets): %.2f ms\n", listed, listMs);

  const auto assets = library->fetchAssets(byDate);
  photos::ImageRequestOptions options;
  // The timings rely on each request being done when requestImage returns: the callback is empty
  // and nothing else waits for the pictures.
  options.synchronous = true;
  const auto grid = [&](photos::CachingImageManager& manager) {
    for (std::size_t i = 0; i < 30; ++i)
      manager.requestImage(assets[i], 250, 250, photos::ContentMode::AspectFill, options, [](auto) {});
  };
  {
    // The inner scope destroys this manager before the next one is made, so the second grid finds
    // only what the first left on disk.
    photos::CachingImageManager manager(library);
    start = Clock::now();
    grid(manager);
    std::printf("grid of 30 thumbnails, nothing cached (decode, scale, store): %.1f ms\n", msSince(start));
  }
  photos::CachingImageManager manager(library);
  start = Clock::now();
  // This pass also fills the manager's memory cache, so it must come before the warm runs below,
  // which use the same manager.
  grid(manager);
  std::printf("grid of 30 thumbnails from the thumbnail files: %.1f ms\n", msSince(start));
  const double warmMs = medianMs(21, [&] { grid(manager); });
  std::printf("grid of 30 thumbnails from the memory cache: %.3f ms (target: under 4 ms)\n", warmMs);

  fs::remove_all(work);
  // A 60 Hz frame lasts about 16.7 ms and a quarter of it about 4.2 ms, rounded down to 4. Exactly
  // 4.0 ms fails.
  return warmMs < 4.0 ? 0 : 1;
}
