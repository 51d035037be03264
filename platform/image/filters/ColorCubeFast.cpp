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
// The index arithmetic runs on whole vectors of pixels; then each pixel's eight corner
// cells are loaded whole (RGBA is one 4-lane vector) and blended.
void CubeLookupTrilinear(const float* cells, int N, float* p, std::size_t n) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const hn::FixedTag<float, 4> d4;
  const std::size_t lanes = hn::Lanes(df);
  const std::size_t sg = std::size_t(N) * 4, sb = std::size_t(N) * N * 4;
  const auto top = hn::Set(df, float(N - 1)), zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  const auto maxBase = hn::Set(di, N - 2);
  constexpr std::size_t kMaxLanes = HWY_MAX_BYTES / sizeof(float);
  HWY_ALIGN std::int32_t offsets[kMaxLanes];
  HWY_ALIGN float fr[kMaxLanes], fg[kMaxLanes], fb[kMaxLanes], alpha[kMaxLanes];
  const auto lerp = [&](auto lo, auto hi, auto t) { return hn::MulAdd(hn::Sub(hi, lo), t, lo); };
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    hn::Vec<decltype(df)> r, g, b, a;
    hn::LoadInterleaved4(df, p + 4 * i, r, g, b, a);
    // Opaque pixels skip the division, whose result would be 1 exactly.
    const auto inv = hn::AllTrue(df, hn::Eq(a, one)) ? one : hn::IfThenElseZero(hn::Gt(a, zero), hn::Div(one, a));
    hn::Vec<decltype(df)> tr, tg, tb;
    const auto index = [&](hn::Vec<decltype(df)> c, float* frac, hn::Vec<decltype(df)>& t) {
      const auto q = hn::Mul(hn::Min(hn::Max(hn::Mul(c, inv), zero), one), top);
      const auto base = hn::Min(hn::ConvertTo(di, q), maxBase);
      t = hn::Sub(q, hn::ConvertTo(df, base));
      hn::Store(t, df, frac);
      return base;
    };
    const auto ir = index(r, fr, tr), ig = index(g, fg, tg), ib = index(b, fb, tb);
    const auto offset = hn::Add(hn::Mul(ir, hn::Set(di, 4)),
                                hn::Add(hn::Mul(ig, hn::Set(di, std::int32_t(sg))), hn::Mul(ib, hn::Set(di, std::int32_t(sb)))));
    hn::Store(offset, di, offsets);
    hn::Store(a, df, alpha);
    std::size_t j = 0;
#if HWY_TARGET <= HWY_AVX3
    // Two pixels a vector, one per 256-bit half. A cell and its neighbour along red are
    // adjacent, so one 256-bit load holds both: four loads a pixel. Green and blue are
    // blended across the whole half, then red between the half's two blocks. Each half's
    // weights are its pixel's lane of the weight vectors, spread by a lane permute.
    const hn::FixedTag<float, 8> d8;
    const auto two = [&](std::size_t at) {
      return hn::Combine(df, hn::LoadU(d8, cells + offsets[j + 1] + at), hn::LoadU(d8, cells + offsets[j] + at));
    };
    const auto pixelOfHalf = hn::ShiftRight<3>(hn::Iota(di, 0));
    // Each block's neighbour in its half, and the two results gathered into the lower half.
    HWY_ALIGN static constexpr std::int32_t kSwap[16] = {4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11};
    HWY_ALIGN static constexpr std::int32_t kGather[16] = {0, 1, 2, 3, 8, 9, 10, 11, 0, 1, 2, 3, 8, 9, 10, 11};
    const auto swap = hn::SetTableIndices(df, kSwap), gather = hn::SetTableIndices(df, kGather);
    for (; j + 2 <= lanes; j += 2) {
      const auto spread = hn::IndicesFromVec(df, hn::Add(pixelOfHalf, hn::Set(di, std::int32_t(j))));
      const auto wr = hn::TableLookupLanes(tr, spread), wg = hn::TableLookupLanes(tg, spread);
      const auto wb = hn::TableLookupLanes(tb, spread), wa = hn::TableLookupLanes(a, spread);
      const auto y0 = lerp(two(0), two(sg), wg), y1 = lerp(two(sb), two(sb + sg), wg);
      const auto z = lerp(y0, y1, wb);  // per half: the blend at red r, then at r + 1
      const auto blended = hn::Mul(lerp(z, hn::TableLookupLanes(z, swap), wr), wa);
      hn::StoreU(hn::LowerHalf(d8, hn::TableLookupLanes(blended, gather)), d8, p + 4 * (i + j));
    }
#elif HWY_TARGET <= HWY_AVX2
    // Two pixels a vector: each half holds one pixel's cell, loaded whole.
    const hn::FixedTag<float, 8> d8;
    const auto both = [&](std::size_t at) {
      return hn::Combine(d8, hn::LoadU(d4, cells + offsets[j + 1] + at), hn::LoadU(d4, cells + offsets[j] + at));
    };
    const auto each = [&](const float* v) { return hn::Combine(d8, hn::Set(d4, v[j + 1]), hn::Set(d4, v[j])); };
    for (; j + 2 <= lanes; j += 2) {
      const auto tr = each(fr), tg = each(fg), tb = each(fb);
      const auto x00 = lerp(both(0), both(4), tr), x10 = lerp(both(sg), both(sg + 4), tr);
      const auto x01 = lerp(both(sb), both(sb + 4), tr), x11 = lerp(both(sb + sg), both(sb + sg + 4), tr);
      const auto y0 = lerp(x00, x10, tg), y1 = lerp(x01, x11, tg);
      hn::StoreU(hn::Mul(lerp(y0, y1, tb), each(alpha)), d8, p + 4 * (i + j));
    }
#endif
    for (; j < lanes; ++j) {
      const float* c0 = cells + offsets[j];
      const auto tr = hn::Set(d4, fr[j]), tg = hn::Set(d4, fg[j]), tb = hn::Set(d4, fb[j]);
      const auto x00 = lerp(hn::LoadU(d4, c0), hn::LoadU(d4, c0 + 4), tr);
      const auto x10 = lerp(hn::LoadU(d4, c0 + sg), hn::LoadU(d4, c0 + sg + 4), tr);
      const auto x01 = lerp(hn::LoadU(d4, c0 + sb), hn::LoadU(d4, c0 + sb + 4), tr);
      const auto x11 = lerp(hn::LoadU(d4, c0 + sb + sg), hn::LoadU(d4, c0 + sb + sg + 4), tr);
      const auto y0 = lerp(x00, x10, tg), y1 = lerp(x01, x11, tg);
      hn::StoreU(hn::Mul(lerp(y0, y1, tb), hn::Set(d4, alpha[j])), d4, p + 4 * (i + j));
    }
  }
  cubeLookupScalar(cells, N, p + 4 * i, n - i, false);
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
