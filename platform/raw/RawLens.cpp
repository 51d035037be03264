/*
 * Looks up the photo's camera and lens in the lensfun database and sets up one modifier for the
 * shot, which then drives up to two row-parallel passes over the 16-bit samples. The colour pass
 * works in place and comes first, because light falloff depends on where a pixel sat before it was
 * moved. The geometry pass reads that result and fills the second buffer. Every early return
 * happens before a sample is written, so an empty result means untouched data.
 */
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
  // Static initialisation runs once even when threads race here. A failed load stays null and is
  // not retried.
  static const lfDatabase* const db = [] {
    auto* d = new lfDatabase();
    return d->Load() == LF_NO_ERROR ? d : (delete d, nullptr);
  }();
  return db;
}

// The searches return null-terminated lists; lf_free releases the list alone, while the cameras
// and lenses in it belong to the database.
template <typename T>
using Found = std::unique_ptr<const T*, void (*)(void*)>;

// Where a bilinear sample at (x, y) reads, pixel centres at whole coordinates; the edge
// pixels continue outwards.
struct Taps {
  const std::uint16_t *top0, *top1, *bottom0, *bottom1;  // the four pixels
  float fx, fy;
};

inline Taps taps(const CameraSamples& s, float x, float y) {
  x = std::clamp(x, 0.0f, float(s.width - 1));
  y = std::clamp(y, 0.0f, float(s.height - 1));
  // Stopping one short of the edge keeps a right neighbour: at width 100, x = 99 gives x0 = 98, x1
  // = 99 and fx = 1. A one-pixel side uses pixel 0 twice.
  const int x0 = std::min(int(x), std::max(s.width - 2, 0)), y0 = std::min(int(y), std::max(s.height - 2, 0));
  const int x1 = std::min(x0 + 1, s.width - 1), y1 = std::min(y0 + 1, s.height - 1);
  const std::uint16_t* top = s.data + std::size_t(y0) * s.rowSamples;
  const std::uint16_t* bottom = s.data + std::size_t(y1) * s.rowSamples;
  return {top + 3 * x0, top + 3 * x1, bottom + 3 * x0, bottom + 3 * x1, x - float(x0), y - float(y0)};
}

// Rounded to the nearest sample; a blend of samples stays within their range.
inline std::uint16_t blend(const Taps& t, int c) {
  // The samples are subtracted as int, so a falling step goes negative instead of wrapping.
  const float top = float(t.top0[c]) + t.fx * float(t.top1[c] - t.top0[c]);
  const float bottom = float(t.bottom0[c]) + t.fx * float(t.bottom1[c] - t.bottom0[c]);
  return std::uint16_t(top + t.fy * (bottom - top) + 0.5f);
}

}  // namespace

CorrectedLens correctLens(CameraSamples& samples, std::uint16_t* spare, const LensShot& shot) {
  const lfDatabase* db = database();
  if (!db || !samples.data || !spare || shot.lens.empty() || !(shot.focalLength > 0)) return {};
  const Found<lfCamera> cameras(db->FindCamerasExt(shot.cameraMaker.c_str(), shot.cameraModel.c_str()), lf_free);
  if (!cameras || !cameras.get()[0]) return {};
  const lfCamera* camera = cameras.get()[0];
  const Found<lfLens> lenses(db->FindLenses(camera, nullptr, shot.lens.c_str()), lf_free);
  if (!lenses || !lenses.get()[0]) return {};
  const lfLens* lens = lenses.get()[0];

  const int w = samples.width, h = samples.height;
  lfModifier modifier(lens, camera->CropFactor, w, h);
  // The focus distance is rarely recorded and matters little; lensfun's own fallback.
  const float aperture = shot.aperture > 0 ? shot.aperture : 8.0f;
  // Scale 0 lets lensfun choose the enlargement, and passing the lens's own type as the target
  // keeps its projection.
  const int done = modifier.Initialize(lens, LF_PF_U16, shot.focalLength, aperture, 1000.0f, 0.0f, lens->Type,
                                       LF_MODIFY_VIGNETTING | LF_MODIFY_TCA | LF_MODIFY_DISTORTION | LF_MODIFY_SCALE,
                                       false);
  // Scaling alone does not count as a correction.
  if (!(done & (LF_MODIFY_VIGNETTING | LF_MODIFY_TCA | LF_MODIFY_DISTORTION))) return {};

  if (done & LF_MODIFY_VIGNETTING) {
    tbb::parallel_for(0, h, [&](int y) {
      modifier.ApplyColorModification(samples.data + std::size_t(y) * samples.rowSamples, 0, float(y), w, 1,
                                      LF_CR_3(RED, GREEN, BLUE), int(samples.rowSamples * sizeof(std::uint16_t)));
    });
  }
  if (done & (LF_MODIFY_TCA | LF_MODIFY_DISTORTION)) {
    const CameraSamples source = samples;
    // A separate target is needed because a row may read from neighbouring rows, which other
    // threads could already have overwritten.
    const CameraSamples out{spare, std::size_t(w) * 3, w, h};
    // Without colour fringes to correct the three channels move alike: one position per
    // pixel instead of one per channel.
    const bool fringes = done & LF_MODIFY_TCA;
    tbb::parallel_for(tbb::blocked_range<int>(0, h), [&](const tbb::blocked_range<int>& rows) {
      std::vector<float> where(std::size_t(w) * (fringes ? 6 : 2));
      for (int y = rows.begin(); y < rows.end(); ++y) {
        std::uint16_t* d = out.data + std::size_t(y) * out.rowSamples;
        const bool moved = fringes ? modifier.ApplySubpixelGeometryDistortion(0, float(y), w, 1, where.data())
                                   : modifier.ApplyGeometryDistortion(0, float(y), w, 1, where.data());
        const std::uint16_t* unmoved = source.data + std::size_t(y) * source.rowSamples;
        for (int x = 0; x < w; ++x, d += 3) {
          // Rows lensfun leaves alone are still copied, since the whole target replaces the
          // samples.
          if (!moved) {
            for (int c = 0; c < 3; ++c) d[c] = unmoved[3 * x + c];
          } else if (fringes) {
            for (int c = 0; c < 3; ++c) {
              // Six floats a pixel, x and y per channel: green of pixel 10 is at 62 and 63.
              const float* at = where.data() + 6 * x + 2 * c;
              d[c] = blend(taps(source, at[0], at[1]), c);
            }
          } else {
            const Taps t = taps(source, where[std::size_t(2 * x)], where[std::size_t(2 * x + 1)]);
            for (int c = 0; c < 3; ++c) d[c] = blend(t, c);
          }
        }
      }
    });
    // From here the caller's samples point into `spare`, with rows packed at 3 * w.
    samples = out;
  }
  CorrectedLens corrected;
  corrected.model = lens->Model ? lens->Model : "";
  corrected.distortion = done & LF_MODIFY_DISTORTION;
  corrected.vignetting = done & LF_MODIFY_VIGNETTING;
  corrected.chromaticAberration = done & LF_MODIFY_TCA;
  return corrected;
}

}  // namespace raw
