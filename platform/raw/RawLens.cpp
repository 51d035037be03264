#include "platform/raw/RawLens.h"

#include <lensfun/lensfun.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace raw {
namespace {

// The database, read once per process from the installed lensfun data.
const lfDatabase* database() {
  static const lfDatabase* const db = [] {
    auto* d = new lfDatabase();
    return d->Load() == LF_NO_ERROR ? d : (delete d, nullptr);
  }();
  return db;
}

template <typename T>
using Found = std::unique_ptr<const T*, void (*)(void*)>;

// Bilinear at (x, y) in channel c, pixel centres at whole coordinates; the edge pixels
// continue outwards.
float sample(const img::Bitmap& b, float x, float y, int c) {
  x = std::clamp(x, 0.0f, float(b.width() - 1));
  y = std::clamp(y, 0.0f, float(b.height() - 1));
  const int x0 = std::min(int(x), std::max(b.width() - 2, 0)), y0 = std::min(int(y), std::max(b.height() - 2, 0));
  const int x1 = std::min(x0 + 1, b.width() - 1), y1 = std::min(y0 + 1, b.height() - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  auto at = [&](int px, int py) { return reinterpret_cast<const float*>(b.row(py))[4 * px + c]; };
  const float top = at(x0, y0) + fx * (at(x1, y0) - at(x0, y0));
  const float bottom = at(x0, y1) + fx * (at(x1, y1) - at(x0, y1));
  return top + fy * (bottom - top);
}

}  // namespace

std::string correctLens(img::Bitmap& cameraRgb, const LensShot& shot) {
  const lfDatabase* db = database();
  if (!db || cameraRgb.empty() || shot.lens.empty() || !(shot.focalLength > 0)) return {};
  const Found<lfCamera> cameras(db->FindCamerasExt(shot.cameraMaker.c_str(), shot.cameraModel.c_str()), lf_free);
  if (!cameras || !cameras.get()[0]) return {};
  const lfCamera* camera = cameras.get()[0];
  const Found<lfLens> lenses(db->FindLenses(camera, nullptr, shot.lens.c_str()), lf_free);
  if (!lenses || !lenses.get()[0]) return {};
  const lfLens* lens = lenses.get()[0];

  const int w = cameraRgb.width(), h = cameraRgb.height();
  lfModifier modifier(lens, camera->CropFactor, w, h);
  // The focus distance is rarely recorded and matters little; lensfun's own fallback.
  const float aperture = shot.aperture > 0 ? shot.aperture : 8.0f;
  const int done = modifier.Initialize(lens, LF_PF_F32, shot.focalLength, aperture, 1000.0f, 0.0f, lens->Type,
                                       LF_MODIFY_VIGNETTING | LF_MODIFY_TCA | LF_MODIFY_DISTORTION | LF_MODIFY_SCALE,
                                       false);
  if (!(done & (LF_MODIFY_VIGNETTING | LF_MODIFY_TCA | LF_MODIFY_DISTORTION))) return {};

  if (done & LF_MODIFY_VIGNETTING) {
    tbb::parallel_for(0, h, [&](int y) {
      modifier.ApplyColorModification(cameraRgb.row(y), 0, float(y), w, 1, LF_CR_4(RED, GREEN, BLUE, UNKNOWN),
                                      int(cameraRgb.rowBytes()));
    });
  }
  if (done & (LF_MODIFY_TCA | LF_MODIFY_DISTORTION)) {
    img::Bitmap out = img::Bitmap::makeForOverwrite(w, h, cameraRgb.format(), cameraRgb.colorSpace());
    if (out.empty()) return {};
    const img::Bitmap source = cameraRgb;
    // Without colour fringes to correct the three channels move alike: one position per
    // pixel instead of one per channel.
    const bool fringes = done & LF_MODIFY_TCA;
    tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
      std::vector<float> where(std::size_t(w) * (fringes ? 6 : 2));
      for (int y = rows.begin(); y < rows.end(); ++y) {
        float* d = reinterpret_cast<float*>(out.row(y));
        const bool moved = fringes ? modifier.ApplySubpixelGeometryDistortion(0, float(y), w, 1, where.data())
                                   : modifier.ApplyGeometryDistortion(0, float(y), w, 1, where.data());
        for (int x = 0; x < w; ++x, d += 4) {
          for (int c = 0; c < 3; ++c) {
            const std::size_t at = fringes ? std::size_t(6 * x + 2 * c) : std::size_t(2 * x);
            d[c] = moved ? sample(source, where[at], where[at + 1], c) : reinterpret_cast<const float*>(source.row(y))[4 * x + c];
          }
          d[3] = 1.0f;
        }
      }
    });
    cameraRgb = out;
  }
  return lens->Model ? lens->Model : "";
}

}  // namespace raw
