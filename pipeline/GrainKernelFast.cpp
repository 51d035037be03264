#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pipeline/GrainKernelFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#include "pipeline/GrainCells.h"

HWY_BEFORE_NAMESPACE();
namespace orvane::grain::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<std::uint32_t>;
using DI = hn::RebindToSigned<DU>;
using DF = hn::RebindToFloat<DU>;
using VU = hn::Vec<DU>;
using VF = hn::Vec<DF>;

HWY_INLINE VU Mix(VU v) {
  const DU du;
  const VU s = hn::Add(hn::Mul(v, hn::Set(du, 747796405u)), hn::Set(du, 2891336453u));
  const VU w = hn::Mul(hn::Xor(hn::Shr(s, hn::Add(hn::ShiftRight<28>(s), hn::Set(du, 4u))), s), hn::Set(du, 277803737u));
  return hn::Xor(hn::ShiftRight<22>(w), w);
}

HWY_INLINE VF Uniform(VU h) {
  const DF df;
  const DI di;
  return hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<8>(h))), hn::Set(df, 1.0f / 16777216.0f));
}

// drawCellRowScalar for a lane's worth of cells at a time: the same hashes, so the same grains.
void DrawCellRow(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row) {
  const DU du;
  const DF df;
  const DI di;
  const std::size_t lanes = hn::Lanes(du), columns = row.columns;
  const float* cumulative = poissonCumulative();
  const float* radius = radiusTable();
  const auto one = hn::Set(df, 1.0f);
  const auto cellY = hn::Set(df, float(j));
  const auto small = hn::Set(df, kSmallGrainRadius);
  row.largeCount = 0;
  std::size_t c = 0;
  for (; c + lanes <= columns; c += lanes) {
    const VU base = Mix(hn::Add(hn::LoadU(du, columnHashes + c), hn::Set(du, std::uint32_t(j))));
    const VF u = Uniform(Mix(base));
    // The cumulative probabilities rise, so the count is how many of them u exceeds.
    auto count = hn::Zero(di);
    for (int k = 0; k < kMaxGrains - 1; ++k)
      count = hn::Sub(count, hn::VecFromMask(di, hn::RebindMask(di, hn::Gt(u, hn::Set(df, cumulative[k])))));
    hn::StoreU(count, di, row.count.data() + c);
    const int most = int(hn::GetLane(hn::MaxOfLanes(di, count)));
    const auto cellX = hn::ConvertTo(df, hn::Iota(di, firstColumn + std::int32_t(c)));
    for (int n = 0; n < most; ++n) {
      const VU at = hn::Add(base, hn::Set(du, std::uint32_t(1 + 3 * n)));
      const std::size_t slot = std::size_t(n) * columns + c;
      const VU shape = Mix(hn::Add(at, hn::Set(du, 2u)));
      const VF cx = hn::Add(cellX, Uniform(Mix(at)));
      const VF cy = hn::Add(cellY, Uniform(Mix(hn::Add(at, hn::Set(du, 1u)))));
      const VF r = hn::GatherIndex(df, radius, hn::BitCast(di, hn::ShiftRight<20>(shape)));
      const auto positive = hn::RebindMask(df, hn::Eq(hn::And(shape, hn::Set(du, 1u)), hn::Set(du, 1u)));
      hn::StoreU(cx, df, row.cx.data() + slot);
      hn::StoreU(cy, df, row.cy.data() + slot);
      hn::StoreU(r, df, row.r.data() + slot);
      hn::StoreU(hn::IfThenElse(positive, one, hn::Neg(one)), df, row.sign.data() + slot);
      hn::StoreU(hn::Div(one, hn::Mul(r, r)), df, row.inverseR2.data() + slot);
      const auto large = hn::And(hn::Gt(r, small), hn::RebindMask(df, hn::Gt(count, hn::Set(di, n))));
      row.largeCount += hn::CompressStore(hn::Iota(di, std::int32_t(slot)), hn::RebindMask(di, large), di,
                                          row.large.data() + row.largeCount);
    }
  }
  drawCellRowScalar(columnHashes, firstColumn, j, row, c);  // the last columns, one at a time
}

// A vector of texels at a time, each gathering the small grains of the columns whose window
// holds it (c = its column + 2 - k for the offsets k) into registers, one per row of the
// window, which are added to the plane once: no store is read back before it lands.
// A small grain's centre lies in its cell and its radius is at most 1.5 texels, so it adds
// exactly zero to the window's first row and to its first column (texel centres 1.5 or more
// away): those are skipped, leaving 3 x 3 of the 4 x 4.
void SplatSmallGrains(const CellRow& row, std::int32_t firstColumn, std::int32_t j, float* plane, std::size_t pitch) {
  const DF df;
  const DI di;
  const std::size_t lanes = hn::Lanes(df), columns = row.columns;
  const auto half = hn::Set(df, 0.5f), one = hn::Set(df, 1.0f), small = hn::Set(df, kSmallGrainRadius);
  hn::Vec<DF> rowCentre[kSmallGrainWindow];
  for (int dy = 1; dy < kSmallGrainWindow; ++dy) rowCentre[dy] = hn::Set(df, float(j - 2 + dy) + 0.5f);
  // Plane column p is texel firstColumn - 2 + p; the first three are left alone.
  for (std::size_t p = kSmallGrainWindow - 1; p < columns + kSmallGrainWindow - 1; p += lanes) {
    // The most grains of any column read for these texels.
    auto most = hn::Zero(di);
    for (int k = 1; k < kSmallGrainWindow; ++k) most = hn::Max(most, hn::LoadU(di, row.count.data() + p - k));
    const int slots = int(hn::GetLane(hn::MaxOfLanes(di, most)));
    const auto centre = hn::Add(hn::ConvertTo(df, hn::Iota(di, firstColumn - 2 + std::int32_t(p))), half);
    hn::Vec<DF> sum[kSmallGrainWindow];
    for (auto& v : sum) v = hn::Zero(df);
    for (int n = 0; n < slots; ++n)
      for (int k = 1; k < kSmallGrainWindow; ++k) {
        const std::size_t c = p - std::size_t(k), slot = std::size_t(n) * columns + c;
        const auto r = hn::LoadU(df, row.r.data() + slot);
        const auto here =
            hn::And(hn::RebindMask(df, hn::Gt(hn::LoadU(di, row.count.data() + c), hn::Set(di, n))), hn::Le(r, small));
        if (hn::AllFalse(df, here)) continue;
        // Lanes without a small grain here add sign 0 · 1 · 1.
        const auto inverseR2 = hn::IfThenElseZero(here, hn::LoadU(df, row.inverseR2.data() + slot));
        const auto sign = hn::IfThenElseZero(here, hn::LoadU(df, row.sign.data() + slot));
        const auto dx = hn::Sub(centre, hn::LoadU(df, row.cx.data() + slot));
        const auto dx2 = hn::Mul(dx, dx);
        const auto cy = hn::LoadU(df, row.cy.data() + slot);
        for (int dy = 1; dy < kSmallGrainWindow; ++dy) {
          const auto d = hn::Sub(rowCentre[dy], cy);
          const auto q = hn::Max(hn::Zero(df), hn::Sub(one, hn::Mul(hn::Add(dx2, hn::Mul(d, d)), inverseR2)));
          sum[dy] = hn::Add(sum[dy], hn::Mul(hn::Mul(sign, q), q));
        }
      }
    for (int dy = 1; dy < kSmallGrainWindow; ++dy) {
      float* at = plane + std::size_t(dy) * pitch + p;
      hn::StoreU(hn::Add(hn::LoadU(df, at), sum[dy]), df, at);
    }
  }
}

// A row of the clipped window a few texels at a time, by splatValue's arithmetic in its
// order; the lanes past the window add zero.
void SplatClippedGrain(float* plane, std::size_t pitch, std::int64_t gx0, std::int64_t gx1, std::int64_t gy0,
                       std::int64_t gy1, float cx, float cy, float inverseR2, float sign) {
  const hn::CappedTag<float, 8> d;
  const hn::RebindToSigned<decltype(d)> di;
  const std::int64_t lanes = std::int64_t(hn::Lanes(d));
  const auto one = hn::Set(d, 1.0f), zero = hn::Zero(d), half = hn::Set(d, 0.5f);
  const auto centreX = hn::Set(d, cx), scale = hn::Set(d, inverseR2), signs = hn::Set(d, sign);
  for (std::int64_t ty = gy0; ty <= gy1; ++ty) {
    const float dy = float(ty) + 0.5f - cy;
    const auto dySquared = hn::Set(d, dy * dy);
    float* p = plane + std::size_t(ty - gy0) * pitch;
    for (std::int64_t x = 0; gx0 + x <= gx1; x += lanes) {
      const auto dx = hn::Sub(hn::Add(hn::ConvertTo(d, hn::Iota(di, std::int32_t(gx0 + x))), half), centreX);
      const auto q = hn::Max(zero, hn::Sub(one, hn::Mul(hn::Add(hn::Mul(dx, dx), dySquared), scale)));
      const auto inside = hn::FirstN(d, std::size_t(gx1 - gx0 - x + 1));
      hn::StoreU(hn::Add(hn::LoadU(d, p + x), hn::IfThenElseZero(inside, hn::Mul(hn::Mul(signs, q), q))), d, p + x);
    }
  }
}

// texelRowScalar a vector of texels at a time, in the same arithmetic order.
void TexelRow(const float* const sums[4], bool mono, float* rgba, std::size_t width) {
  const DF df;
  const std::size_t lanes = hn::Lanes(df);
  const float inv = 1.0f / fieldSigma();
  const auto vinv = hn::Set(df, inv), sigma = hn::Set(df, kSigmaT), mid = hn::Set(df, 0.5f);
  const auto a = hn::Set(df, std::sqrt(kRho)), b = hn::Set(df, std::sqrt(1 - kRho));
  const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f);
  const auto unit = [&](hn::Vec<DF> v) { return hn::Min(hn::Max(v, zero), one); };
  std::size_t x = 0;
  for (; x + lanes <= width; x += lanes) {
    const auto shared = hn::Mul(hn::LoadU(df, sums[kMonoField] + x), vinv);
    hn::Vec<DF> rgb[3];
    if (mono) {
      rgb[0] = rgb[1] = rgb[2] = unit(hn::Add(mid, hn::Mul(sigma, shared)));
    } else {
      for (int c = 0; c < 3; ++c) {
        const auto own = hn::Mul(hn::Mul(b, hn::LoadU(df, sums[c] + x)), vinv);
        rgb[c] = unit(hn::Add(mid, hn::Mul(sigma, hn::Add(hn::Mul(a, shared), own))));
      }
    }
    hn::StoreInterleaved4(rgb[0], rgb[1], rgb[2], one, df, rgba + 4 * x);
  }
  texelRowScalar(sums, mono, rgba, width, x);
}

}  // namespace orvane::grain::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvane::grain {
HWY_EXPORT(DrawCellRow);
HWY_EXPORT(SplatSmallGrains);
HWY_EXPORT(TexelRow);
HWY_EXPORT(SplatClippedGrain);

void splatClippedGrain(float* plane, std::size_t pitch, std::int64_t gx0, std::int64_t gx1, std::int64_t gy0,
                       std::int64_t gy1, float cx, float cy, float inverseR2, float sign) {
  HWY_DYNAMIC_DISPATCH(SplatClippedGrain)(plane, pitch, gx0, gx1, gy0, gy1, cx, cy, inverseR2, sign);
}

void texelRow(const float* const sums[4], bool mono, float* rgba, std::size_t width) {
  HWY_DYNAMIC_DISPATCH(TexelRow)(sums, mono, rgba, width);
}

void splatSmallGrains(const CellRow& row, std::int32_t firstColumn, std::int32_t j, float* plane, std::size_t pitch) {
  HWY_DYNAMIC_DISPATCH(SplatSmallGrains)(row, firstColumn, j, plane, pitch);
}

void drawCellRow(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row) {
  HWY_DYNAMIC_DISPATCH(DrawCellRow)(columnHashes, firstColumn, j, row);
}

}  // namespace orvane::grain
#endif
