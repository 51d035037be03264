#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pipeline/GrainKernelFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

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
  const auto half = hn::Set(df, 0.5f), one = hn::Set(df, 1.0f);
  const auto cellY = hn::Set(df, float(j));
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
      hn::StoreU(hn::ConvertTo(di, hn::Ceil(hn::Sub(hn::Sub(cx, r), half))), di, row.startX.data() + slot);
      hn::StoreU(hn::ConvertTo(di, hn::Ceil(hn::Sub(hn::Sub(cy, r), half))), di, row.startY.data() + slot);
    }
  }
  drawCellRowScalar(columnHashes, firstColumn, j, row, c);  // the last columns, one at a time
}

#if HWY_TARGET != HWY_SCALAR
// The stamp rows [first, first + lanes / 4) of a plane as one vector, four floats a row,
// and back: in registers, so that no store is read back in a narrower piece.
template <class D>
HWY_INLINE hn::Vec<D> LoadStampRows(D d, const float* at, std::size_t pitch, int first) {
  if constexpr (hn::MaxLanes(D()) <= kStampSide) {
    return hn::LoadU(d, at + std::size_t(first) * pitch);
  } else {
    const hn::Half<D> dh;
    const int rows = int(hn::MaxLanes(dh)) / kStampSide;
    return hn::Combine(d, LoadStampRows(dh, at, pitch, first + rows), LoadStampRows(dh, at, pitch, first));
  }
}

template <class D>
HWY_INLINE void StoreStampRows(D d, hn::Vec<D> v, float* at, std::size_t pitch, int first) {
  if constexpr (hn::MaxLanes(D()) <= kStampSide) {
    hn::StoreU(v, d, at + std::size_t(first) * pitch);
  } else {
    const hn::Half<D> dh;
    const int rows = int(hn::MaxLanes(dh)) / kStampSide;
    StoreStampRows(dh, hn::LowerHalf(dh, v), at, pitch, first);
    StoreStampRows(dh, hn::UpperHalf(dh, v), at, pitch, first + rows);
  }
}
#endif

// splatStampScalar with the stamp's texels in vector lanes, a few rows at once.
void SplatStamp(float* at, std::size_t pitch, const StampGrain& g) {
#if HWY_TARGET == HWY_SCALAR
  splatStampScalar(at, pitch, g);
#else
  const DF df;
  const DI di;
  const std::size_t lanes = hn::Lanes(df);
  if constexpr (hn::MaxLanes(DF()) < kStampSide || hn::MaxLanes(DF()) > kStampSide * kStampSide) {
    splatStampScalar(at, pitch, g);
    return;
  }
  const int rowsPerVector = int(std::min<std::size_t>(lanes / kStampSide, kStampSide));
  const auto index = hn::Iota(di, 0);
  const auto column = hn::And(index, hn::Set(di, kStampSide - 1));
  const auto rowInVector = hn::ShiftRight<2>(index);
  const auto half = hn::Set(df, 0.5f);
  // Texel centres across, as float(sx + k) + 0.5 - cx.
  const auto dx = hn::Sub(hn::Add(hn::ConvertTo(df, hn::Add(column, hn::Set(di, std::int32_t(g.sx)))), half),
                          hn::Set(df, g.cx));
  const auto keepX = hn::Lt(column, hn::Set(di, g.keepColumns));
  for (int first = 0; first < kStampSide; first += rowsPerVector) {
    const auto row = hn::Add(rowInVector, hn::Set(di, first));
    const auto dy = hn::Sub(hn::Add(hn::ConvertTo(df, hn::Add(row, hn::Set(di, std::int32_t(g.sy)))), half),
                            hn::Set(df, g.cy));
    const auto d2 = hn::Mul(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)), hn::Set(df, g.inverseR2));
    const auto q = hn::Max(hn::Zero(df), hn::Sub(hn::Set(df, 1.0f), d2));
    const auto keep = hn::RebindMask(df, hn::And(keepX, hn::Lt(row, hn::Set(di, g.keepRows))));
    const auto value = hn::IfThenElseZero(keep, hn::Mul(hn::Mul(hn::Set(df, g.sign), q), q));
    StoreStampRows(df, hn::Add(LoadStampRows(df, at, pitch, first), value), at, pitch, first);
  }
#endif
}

}  // namespace orvane::grain::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvane::grain {
HWY_EXPORT(DrawCellRow);
HWY_EXPORT(SplatStamp);

void splatStamp(float* at, std::size_t pitch, const StampGrain& grain) {
  HWY_DYNAMIC_DISPATCH(SplatStamp)(at, pitch, grain);
}

void drawCellRow(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row) {
  HWY_DYNAMIC_DISPATCH(DrawCellRow)(columnHashes, firstColumn, j, row);
}

}  // namespace orvane::grain
#endif
