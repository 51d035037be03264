// The fast path of the colour cube look-up: the index arithmetic per pixel in scalar
// code, the eight corner cells loaded whole (RGBA is one 4-lane vector) and blended with
// vector arithmetic. Compiled for every SIMD target Highway knows and chosen at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/image/filters/ColorCubeFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#include "platform/image/filters/ColorCube.h"

HWY_BEFORE_NAMESPACE();
namespace img::filters::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane cannot hold a pixel; the plain code is as fast here.
void CubeLookupTrilinear(const float* cells, int N, float* p, std::size_t n) {
  cubeLookupScalar(cells, N, p, n, false);
}
#else
void CubeLookupTrilinear(const float* cells, int N, float* p, std::size_t n) {
  const hn::FixedTag<float, 4> d;
  const float top = float(N - 1);
  const std::size_t sg = std::size_t(N) * 4, sb = std::size_t(N) * N * 4;
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = p[3];
    const float inv = a > 0 ? 1.0f / a : 0.0f;
    std::size_t offset = 0;
    float frac[3];
    const std::size_t strides[3] = {4, sg, sb};
    for (int c = 0; c < 3; ++c) {
      const float q = std::clamp(p[c] * inv, 0.0f, 1.0f) * top;
      const int base = std::min(int(q), N - 2);  // q >= 0, so truncation is floor
      frac[c] = q - float(base);
      offset += std::size_t(base) * strides[c];
    }
    const float* c0 = cells + offset;
    const auto fr = hn::Set(d, frac[0]), fg = hn::Set(d, frac[1]), fb = hn::Set(d, frac[2]);
    const auto lerp = [&](auto lo, auto hi, auto t) { return hn::MulAdd(hn::Sub(hi, lo), t, lo); };
    const auto x00 = lerp(hn::LoadU(d, c0), hn::LoadU(d, c0 + 4), fr);
    const auto x10 = lerp(hn::LoadU(d, c0 + sg), hn::LoadU(d, c0 + sg + 4), fr);
    const auto x01 = lerp(hn::LoadU(d, c0 + sb), hn::LoadU(d, c0 + sb + 4), fr);
    const auto x11 = lerp(hn::LoadU(d, c0 + sb + sg), hn::LoadU(d, c0 + sb + sg + 4), fr);
    const auto y0 = lerp(x00, x10, fg), y1 = lerp(x01, x11, fg);
    hn::StoreU(hn::Mul(lerp(y0, y1, fb), hn::Set(d, a)), d, p);
  }
}
#endif

}  // namespace img::filters::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::filters {
HWY_EXPORT(CubeLookupTrilinear);

void cubeLookup(const Cube& cube, float* rgba, std::size_t n, bool extrapolate) {
  if (extrapolate) {
    cubeLookupScalar(cube, rgba, n, true);
    return;
  }
  HWY_DYNAMIC_DISPATCH(CubeLookupTrilinear)(cube.cells.data(), cube.dimension, rgba, n);
}

}  // namespace img::filters
#endif
