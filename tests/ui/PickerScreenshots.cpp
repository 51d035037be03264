/*
 * Builds a photo library from generated pictures, then shows the picker over it at two window
 * sizes and passes the widget to the caller's save callback. Covers and thumbnails arrive through
 * the event loop, so each picture is taken only after waitUntil has pumped events. A wait that
 * times out raises the returned count, but the picture is still saved. Both sizes share one
 * library, while each gets a picker of its own.
 */
#include "tests/ui/PickerScreenshots.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cmath>
#include <iostream>

#include "platform/image/io/ImageWriter.h"
#include "platform/photos/Importer.h"
#include "ui/picker/PickerCollectionViewController.h"
#include "ui/picker/PickerMasterViewController.h"
#include "ui/picker/PickerNavigationController.h"

namespace orvane::ui {
namespace fs = std::filesystem;
namespace {

// A landscape of a few colour fields: sky, a sun, hills and ground, in the hue of `i`.
img::Bitmap landscape(int i, int width, int height) {
  img::Bitmap b = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  const double hue = i * 0.61;
  // fmod keeps the sun between 20% and 80% of the width: i = 3 gives 1.11, then 0.11, so x = 0.266
  // * 640, about 170.
  const double sunX = width * (0.2 + 0.6 * std::fmod(i * 0.37, 1.0)), sunY = height * 0.3;
  for (int y = 0; y < height; ++y) {
    const double v = double(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width;
      // v grows downwards and the hill line stays within 0.43 to 0.67, so it never reaches the
      // sun, whose lower edge is at 0.38.
      const double hill = 0.55 + 0.08 * std::sin(u * 6.3 + i) + 0.04 * std::sin(u * 17 + i * 2);
      double r, g, bl;
      if (v < hill) {
        r = 0.55 + 0.35 * std::sin(hue) * (1 - v), g = 0.6 + 0.3 * std::sin(hue + 2) * (1 - v), bl = 0.8 - 0.3 * v;
        // Distance in sun radii; at height 480 the radius is 38.4 pixels.
        const double d = std::hypot(x - sunX, y - sunY) / (height * 0.08);
        if (d < 1) r = 1, g = 0.93, bl = 0.75;
      } else {
        r = 0.25 + 0.2 * std::sin(hue + 4), g = 0.35 + 0.15 * std::sin(hue + 1), bl = 0.2;
        r *= 1.1 - 0.5 * v, g *= 1.1 - 0.5 * v, bl *= 1.1 - 0.5 * v;
      }
      std::uint8_t* p = b.row(y) + 4 * x;
      // Converting a double outside the byte's range is undefined, hence the clamp before the
      // cast.
      p[0] = std::uint8_t(std::clamp(r, 0.0, 1.0) * 255), p[1] = std::uint8_t(std::clamp(g, 0.0, 1.0) * 255);
      p[2] = std::uint8_t(std::clamp(bl, 0.0, 1.0) * 255), p[3] = 255;
    }
  }
  return b;
}

// Returns null when the library cannot be opened.
std::shared_ptr<photos::Library> makeLibrary(const fs::path& libraryRoot, const fs::path& work) {
  const fs::path camera = work / "picker-camera";
  fs::create_directories(camera);
  for (int i = 0; i < 14; ++i) {
    char taken[32], name[32];
    // Each picture gets its own valid date, though not in file order: i = 12 gives 2024:01:13,
    // which falls before i = 1 at 2024:02:02.
    std::snprintf(taken, sizeof taken, "2024:%02d:%02d 10:%02d:00", 1 + i % 12, 1 + i, i);
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", 100 + i);
    img::Properties properties = img::Properties::object();
    properties["{Exif}"]["DateTimeOriginal"] = taken;
    const bool portrait = i % 4 == 1;
    img::writeImage(landscape(i, portrait ? 480 : 640, portrait ? 640 : 480), camera / name, img::WriteFormat::JPEG,
                    properties);
  }
  if (const char* media = std::getenv("ORVANE_TEST_MEDIA")) {
    // With an error code, a missing file or an existing target does not throw; that file is just
    // not copied.
    std::error_code ec;
    const fs::path dir(media);
    fs::copy_file(dir / "IMG_5952.CR2", camera / "IMG_5952.CR2", ec);
    fs::copy_file(dir / "IMG_20191224_234846.jpg", camera / "IMG_5952.JPG", ec);
    fs::copy_file(dir / "VID_20191220_170832.mp4", camera / "VID_20191220_170832.mp4", ec);
    fs::copy_file(dir / "motion.mov", camera / "motion.mov", ec);
  }
  auto library = photos::Library::open(libraryRoot);
  if (!library) return nullptr;
  photos::importFiles(*library, {camera});
  const auto all = library->fetchAssets();
  // The identifier from createAlbum is usable within the same change. Indices 2 and 5 need at
  // least six assets.
  library->performChangesAndWait([&](photos::ChangeRequest& r) {
    const std::string holidays = r.createAlbum("Holidays");
    r.createAlbum("Prints");
    std::vector<std::string> some;
    for (std::size_t i = 0; i < all.count(); i += 3) some.push_back(all[i].localIdentifier);
    r.addAssets(holidays, some);
    r.setFavorite(all[2].localIdentifier, true);
    r.setFavorite(all[5].localIdentifier, true);
  });
  return library;
}

// Calls done() repeatedly for up to 30 seconds; the answer comes from one more call after a last
// round of events.
template <typename Done>
bool waitUntil(Done done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QApplication::processEvents();
  return done();
}

}  // namespace

int savePickerScreenshots(const fs::path& libraryRoot, const fs::path& work,
                          const std::function<void(QWidget&, const QString&)>& save) {
  const auto library = makeLibrary(libraryRoot, work);
  if (!library) {
    std::cerr << "could not make the picker's library\n";
    return 1;
  }
  int failures = 0;
  const struct {
    const char* name;
    QSize size;
  } layouts[] = {{"phone", QSize(390, 844)}, {"tablet", QSize(1194, 834)}};
  for (const auto& layout : layouts) {
    PickerNavigationController picker(library, {});
    picker.resize(layout.size);
    picker.show();
    PickerMasterViewController* albums = picker.pickerMasterViewController();
    const bool covers = waitUntil([&] {
      // Without this check an album list that is still empty would count as complete.
      if (albums->albums().count() == 0) return false;
      for (std::size_t i = 0; i < albums->albums().count(); ++i)
        if (!albums->cell(i).image) return false;
      return true;
    });
    if (!covers) ++failures, std::cerr << "the album covers did not arrive\n";
    save(picker, QString("picker-albums-%1.png").arg(layout.name));

    picker.showAlbum(albums->albums().album(0));
    PickerCollectionViewController* grid = picker.collectionViewController();
    const bool thumbnails = waitUntil([&] {
      // The range excludes last; an empty range at the start must not pass, hence last > 0 below.
      const auto [first, last] = grid->visibleItems();
      for (std::size_t i = first; i < last; ++i)
        if (!grid->cell(i).thumbnailImage) return false;
      return last > 0;
    });
    if (!thumbnails) ++failures, std::cerr << "the thumbnails did not arrive\n";
    // Leaves no item current in the picture.
    grid->setCurrentItem(PickerGridView::kNone);
    save(picker, QString("picker-album-%1.png").arg(layout.name));
  }
  return failures;
}

}  // namespace orvane::ui
