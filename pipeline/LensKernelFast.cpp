/*
 * Computes the smear and the plane split for several pixels at once, compiled once for each
 * enabled CPU target and chosen at run time. A row is worked through in groups of as many pixels
 * as a vector has lanes; a group whose samples might leave the source goes to the scalar code, as
 * do the pixels left over at the end. Inside a group, each sample is read through a small window
 * of rows when all lanes fit in it, and by gathers otherwise. The exported functions at the end
 * are the entry points and are compiled a single time.
 */
#undef HWY_TARGET_INCLUDE
// Has to name this very file, because foreach_target.h includes it again for the other targets.
#define HWY_TARGET_INCLUDE "pipeline/LensKernelFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "pipeline/LensKernel.h"

HWY_BEFORE_NAMESPACE();
namespace orvane::lens::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;

// One bilinear sample of a plane for every lane: taps at (x0, y0) .. (x0 + 1, y0 + 1),
// given relative to the source; all inside it.
struct Taps {
  // Upper left, upper right, lower left and lower right, in the order the interpolation expects.
  VF a, b, c, d;
};

// Works for lanes spread anywhere inside the source. The index is 32-bit, which holds only because
// motionBlurRow turns larger planes away.
HWY_INLINE Taps gatherTaps(const float* plane, std::size_t stride, VI column, VI row) {
  const DF df;
  const DI di;
  const VI index = hn::Add(hn::Mul(row, hn::Set(di, std::int32_t(stride))), column);
  const VI below = hn::Add(index, hn::Set(di, std::int32_t(stride)));
  const VI one = hn::Set(di, 1);
  return {hn::GatherIndex(df, plane, index), hn::GatherIndex(df, plane, hn::Add(index, one)),
          hn::GatherIndex(df, plane, below), hn::GatherIndex(df, plane, hn::Add(below, one))};
}

// The taps from a window of 2 x lanes columns starting at `left` on the rows `top`,
// top + 1 and (when some lane needs it) top + 2.
HWY_INLINE Taps windowTaps(const float* plane, std::size_t stride, VI column, VI row, std::int32_t left, std::int32_t top,
                bool threeRows) {
  const DF df;
  const DI di;
  const std::int32_t lanes = std::int32_t(hn::Lanes(df));
  // Positions are relative to the window's left edge. With 8 lanes, relative column 11 is not
  // below 8, so it comes from the second load at index 11 & 7 = 3; the mask works because the lane
  // count is a power of two.
  const VI relA = hn::Sub(column, hn::Set(di, left)), relB = hn::Add(relA, hn::Set(di, 1));
  const auto lowA = hn::RebindMask(df, hn::Lt(relA, hn::Set(di, lanes)));
  const auto lowB = hn::RebindMask(df, hn::Lt(relB, hn::Set(di, lanes)));
  const auto indexA = hn::IndicesFromVec(df, hn::And(relA, hn::Set(di, lanes - 1)));
  const auto indexB = hn::IndicesFromVec(df, hn::And(relB, hn::Set(di, lanes - 1)));
  VF atA[3], atB[3];
  // The third row is loaded only on request, since it may lie beyond the plane when no lane needs
  // it.
  for (int r = 0; r < (threeRows ? 3 : 2); ++r) {
    const float* p = plane + std::size_t(top + r) * stride + std::size_t(left);
    const VF lo = hn::LoadU(df, p), hi = hn::LoadU(df, p + lanes);
    atA[r] = hn::IfThenElse(lowA, hn::TableLookupLanes(lo, indexA), hn::TableLookupLanes(hi, indexA));
    atB[r] = hn::IfThenElse(lowB, hn::TableLookupLanes(lo, indexB), hn::TableLookupLanes(hi, indexB));
  }
  if (!threeRows) return {atA[0], atB[0], atA[1], atB[1]};
  // Lanes whose upper tap is on `top` use rows 0 and 1 of the window, the others rows 1 and 2.
  const auto upper = hn::RebindMask(df, hn::Eq(row, hn::Set(di, top)));
  return {hn::IfThenElse(upper, atA[0], atA[1]), hn::IfThenElse(upper, atB[0], atB[1]),
          hn::IfThenElse(upper, atA[1], atA[2]), hn::IfThenElse(upper, atB[1], atB[2])};
}

// motionBlurPixel for `lanes` neighbouring pixels at once.
void MotionBlurRow(const Source& src, std::int64_t x, std::int64_t y, std::size_t n, const Parameters& k, float* out) {
  const DF df;
  const DI di;
  const std::size_t lanes = hn::Lanes(df);
  const int samples = std::max(1, int(k.samples));
  const float starts[3] = {1.0f, 1.5f, 2.0f};
  const VF half = hn::Set(df, 0.5f), zero = hn::Zero(df), one = hn::Set(df, 1.0f), two = hn::Set(df, 2.0f);
  const VF width = hn::Set(df, k.width), height = hn::Set(df, k.height);
  const VF falloff = hn::Set(df, k.falloff), span = hn::Set(df, 1 - k.falloff), blur = hn::Set(df, k.blur);
  const VF inverseSamples = hn::Set(df, 1.0f / k.samples), inverseCount = hn::Set(df, 1.0f / float(samples));
  // Bilinear taps need (x0, y0) and (x0 + 1, y0 + 1) inside the source.
  const VF minX = hn::Set(df, float(src.x0)), maxX = hn::Set(df, float(src.x0 + src.width - 2));
  const VF minY = hn::Set(df, float(src.y0)), maxY = hn::Set(df, float(src.y0 + src.height - 2));
  const VI originX = hn::Set(di, std::int32_t(src.x0)), originY = hn::Set(di, std::int32_t(src.y0));
  const VF py = hn::Set(df, float(y) + 0.5f);
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    const VF px = hn::Iota(df, float(x + std::int64_t(i)) + 0.5f);
    const VF nx = hn::Mul(hn::Sub(hn::Div(px, width), half), two);
    const VF ny = hn::Mul(hn::Sub(hn::Div(py, height), half), two);
    const VF d = hn::Sqrt(hn::MulAdd(nx, nx, hn::Mul(ny, ny)));
    const VF strength = hn::Min(hn::Max(hn::Div(hn::Sub(d, falloff), span), zero), one);
    VF ux = hn::Div(hn::Sub(px, hn::Mul(width, half)), width);
    VF uy = hn::Div(hn::Sub(py, hn::Mul(height, half)), height);
    const VF length = hn::Sqrt(hn::MulAdd(ux, ux, hn::Mul(uy, uy)));
    const auto some = hn::Gt(length, zero);
    ux = hn::IfThenElseZero(some, hn::Div(ux, length));
    uy = hn::IfThenElseZero(some, hn::Div(uy, length));
    const VF vx = hn::Mul(hn::Mul(ux, strength), blur), vy = hn::Mul(hn::Mul(uy, strength), blur);
    const VF stepX = hn::Neg(hn::Mul(vx, inverseSamples)), stepY = hn::Neg(hn::Mul(vy, inverseSamples));

    // Every sample of the three channels lies between p and p - 3v: check the two ends.
    const VF nearX = hn::Sub(px, half), nearY = hn::Sub(py, half);
    // Blue starts at 2v and stops short of one further v, so 3v bounds all channels. Testing the
    // two ends is enough, because the samples lie on a straight line between them.
    const VF farX = hn::NegMulAdd(vx, hn::Set(df, 3.0f), nearX), farY = hn::NegMulAdd(vy, hn::Set(df, 3.0f), nearY);
    const auto inside = hn::And(hn::And(hn::Ge(hn::Min(nearX, farX), minX), hn::Lt(hn::Max(nearX, farX), maxX)),
                                hn::And(hn::Ge(hn::Min(nearY, farY), minY), hn::Lt(hn::Max(nearY, farY), maxY)));
    // A single lane near the edge sends the whole group to the scalar code, which treats outside
    // taps as zero.
    if (!hn::AllTrue(df, inside)) {
      motionBlurRowScalar(src, x + std::int64_t(i), y, lanes, k, out + 4 * i);
      continue;
    }
    VF sums[3];
    for (int c = 0; c < 3; ++c) {
      VF ox = hn::Neg(hn::Mul(vx, hn::Set(df, starts[c]))), oy = hn::Neg(hn::Mul(vy, hn::Set(df, starts[c])));
      VF sum = zero;
      for (int s = 0; s < samples; ++s) {
        const VF fx = hn::Sub(hn::Add(px, ox), half), fy = hn::Sub(hn::Add(py, oy), half);
        const VF x0 = hn::Floor(fx), y0 = hn::Floor(fy);
        const VF wx = hn::Sub(fx, x0), wy = hn::Sub(fy, y0);
        const VI column = hn::Sub(hn::ConvertTo(di, x0), originX), row = hn::Sub(hn::ConvertTo(di, y0), originY);
        // Lanes sit side by side, so lane 0 tells where the window starts; a compare of
        // all lanes then confirms that every tap falls inside it.
        const std::int32_t left = hn::GetLane(column) - 2;
        const VI relative = hn::Sub(column, hn::Set(di, left));
        std::int32_t top = hn::GetLane(row);
        // If any lane lies above lane 0's row, the window moves up by one. Rows 7, 7, 6, 6 give
        // top = 6 and offsets 1, 1, 0, 0, so rows 6, 7 and 8 are read.
        if (!hn::AllTrue(di, hn::Gt(row, hn::Set(di, top - 1)))) --top;
        const VI down = hn::Sub(row, hn::Set(di, top));
        const bool threeRows = !hn::AllTrue(di, hn::Eq(down, hn::Zero(di)));
        // The whole window must lie inside the source, not just the taps, because its loads read
        // every column it spans. Lanes may differ by one row at most.
        const bool window =
            left >= 0 && left + std::int64_t(2 * lanes) <= src.width && top >= 0 &&
            top + 2 + std::int64_t(threeRows) <= src.height &&
            hn::AllTrue(di, hn::And(hn::Gt(relative, hn::Set(di, -1)), hn::Lt(relative, hn::Set(di, std::int32_t(2 * lanes - 1))))) &&
            hn::AllTrue(di, hn::And(hn::Gt(down, hn::Set(di, -1)), hn::Lt(down, hn::Set(di, 2))));
        const Taps t = window ? windowTaps(src.planes[c], src.stride, column, row, left, top, threeRows)
                              : gatherTaps(src.planes[c], src.stride, column, row);
        const VF upper = hn::MulAdd(hn::Sub(t.b, t.a), wx, t.a);
        const VF lower = hn::MulAdd(hn::Sub(t.d, t.c), wx, t.c);
        sum = hn::Add(sum, hn::MulAdd(hn::Sub(lower, upper), wy, upper));
        ox = hn::Add(ox, stepX), oy = hn::Add(oy, stepY);
      }
      sums[c] = hn::Mul(sum, inverseCount);
    }
    hn::StoreInterleaved4(sums[0], sums[1], sums[2], one, df, out + 4 * i);
  }
  // Fewer than `lanes` pixels remain here; a row shorter than one vector is done entirely by this
  // call.
  motionBlurRowScalar(src, x + std::int64_t(i), y, n - i, k, out + 4 * i);
}

// Alpha is loaded only to be dropped, as the kernel writes its own.
void SplitRow(const float* rgba, std::size_t n, float* r, float* g, float* b) {
  const DF df;
  const std::size_t lanes = hn::Lanes(df);
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    VF vr, vg, vb, va;
    hn::LoadInterleaved4(df, rgba + 4 * i, vr, vg, vb, va);
    hn::StoreU(vr, df, r + i), hn::StoreU(vg, df, g + i), hn::StoreU(vb, df, b + i);
  }
  splitRowScalar(rgba + 4 * i, n - i, r + i, g + i, b + i);
}

}  // namespace orvane::lens::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvane::lens {
// Builds the table of per-target versions that the dispatch below picks from, so it belongs in the
// part compiled once.
HWY_EXPORT(MotionBlurRow);
HWY_EXPORT(SplitRow);

void splitRow(const float* rgba, std::size_t n, float* r, float* g, float* b) {
  HWY_DYNAMIC_DISPATCH(SplitRow)(rgba, n, r, g, b);
}

void motionBlurRow(const Source& src, std::int64_t x, std::int64_t y, std::size_t n, const Parameters& k, float* out) {
  // The fast path indexes a plane with 32-bit integers.
  if (double(src.stride) * double(src.height + 2) >= 2147483647.0) return motionBlurRowScalar(src, x, y, n, k, out);
  HWY_DYNAMIC_DISPATCH(MotionBlurRow)(src, x, y, n, k, out);
}

}  // namespace orvane::lens
#endif
