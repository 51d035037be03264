#pragma once
// What the editor's screen tests share: a file of the test media as a library asset, and
// how far a drawn frame is from a reference render.
#include <QImage>
#include <QSize>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "editor/FramePlacement.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/Importer.h"
#include "platform/photos/PhotoLibrary.h"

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
