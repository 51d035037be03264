// CIVignette: darkens the edges of the picture gradually, leaving the centre alone.
//
// Model. With d the distance from the centre of the extent as a fraction of half its
// diagonal (0 at the centre, 1 in the corners), each pixel's colour is scaled by
//   1 - I · d^k,
// a darkening that starts flat at the centre and grows smoothly to I in the corners.
// The radius says how far the effect reaches in from the corners: the darkening is half
// its corner strength at d = 1 - radius / 2 (kept within 0.05 ... 0.95), which fixes k.
// The chain's radius 0.3 thus darkens the outer third of the frame, like an old lens,
// not the whole frame. A negative intensity brightens the edges instead. The cos⁴ law
// was tried first: at radius 0.3 it darkens well into the middle of the frame.
#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {

double vignetteExponent(double radius) {
  const double halfStrengthAt = std::clamp(1.0 - radius / 2.0, 0.05, 0.95);
  return std::log(0.5) / std::log(halfStrengthAt);
}

std::shared_ptr<Filter> makeVignette() {
  return std::make_shared<SimpleFilter>(
      "CIVignette", std::vector<InputSpec>{imageInput(), numberInput("inputIntensity", 0), numberInput("inputRadius", 1)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const float intensity = float(f.number("inputIntensity"));
        if (intensity == 0) return in;
        const Rect e = in.extent();
        if (e.isInfinite()) return f.failure("an infinite image has no centre; crop it first");
        const double cx = e.x + e.width / 2, cy = e.y + e.height / 2, halfDiagonal = std::hypot(e.width, e.height) / 2;
        const double k = vignetteExponent(f.number("inputRadius"));
        // d^k as (d²)^(k/2). From a power of 1 up (radius up to about 0.6, the chain's
        // 0.3 among them) cubic pieces follow it within 2.2e-4, and are much cheaper to
        // evaluate; below 1 it is steep at the centre, where they would not.
        const VignetteGeometry geometry{cx, cy, 1 / halfDiagonal};
        const float power = float(k / 2);
        std::shared_ptr<const CubicPieces> pieces;
        if (power >= 1)
          pieces = std::make_shared<const CubicPieces>(CubicPieces::through([=](double u) { return std::pow(u, double(power)); }));
        return applyPointOp(in, [=](float* p, std::size_t n, std::int64_t x, std::int64_t y) {
          vignetteRow(p, n, x, y, geometry, intensity, power, pieces.get());
        });
      });
}

}  // namespace img::filters
