// CITemperatureAndTint: adapts the white point from `inputNeutral` (the light the
// picture was taken under) to `inputTargetNeutral`. Each vector is (kelvin, tint), or a
// CIE xy chromaticity when both numbers lie in (0, 1). Being linear without offset, the
// matrix applies to premultiplied values directly.
#include <array>

#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"
#include "platform/image/filters/WhiteBalance.h"

namespace img::filters {
namespace {

constexpr double kDefaultTemperature = 6500;

Chromaticity whiteOf(const Vector& v) {
  if (v.x() > 0 && v.x() < 1 && v.y() > 0 && v.y() < 1) return {v.x(), v.y()};
  // No temperature (zero or negative kelvin) names no white point: such a vector stands
  // for the default light with its tint, rather than an infinitely red one.
  return chromaticityOf({v.x() > 0 ? v.x() : kDefaultTemperature, v.y()});
}

}  // namespace

std::shared_ptr<Filter> makeTemperatureAndTint() {
  return std::make_shared<SimpleFilter>(
      "CITemperatureAndTint",
      std::vector<InputSpec>{imageInput(), vector2Input("inputNeutral", 6500, 0),
                             vector2Input("inputTargetNeutral", 6500, 0)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const Vector neutral = f.vector("inputNeutral"), target = f.vector("inputTargetNeutral");
        // The same white named twice (a kelvin of 0 stands for 6500 K) adapts nothing; the
        // matrix would be the identity but for a few millionths from the rounded sRGB-XYZ
        // constants.
        const Chromaticity from = whiteOf(neutral), to = whiteOf(target);
        if (from.x == to.x && from.y == to.y) return in;
        const Matrix3 m = adaptationMatrix(from, to);
        float k[9];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) k[3 * r + c] = float(m[r][c]);
        return applyPointOp(in, [k = std::to_array(k)](float* p, std::size_t n, std::int64_t, std::int64_t) {
          matrix3Row(p, n, k.data());
        });
      });
}

}  // namespace img::filters
