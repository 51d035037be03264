/*
 * Draws a row of grain cells with Highway, one vector of cells at a time. foreach_target.h
 * includes this source again for each instruction set, and the HWY_ONCE part at the end picks a
 * version at run time. Columns that do not fill a vector go to the scalar routine, so both must
 * hash alike.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "pipeline/GrainCellsFast.cpp"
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

// The constants must stay equal to those of mix(). The shift differs by lane, from 4 to 19.
HWY_INLINE VU Mix(VU v) {
  const DU du;
  const VU s = hn::Add(hn::Mul(v, hn::Set(du, 747796405u)), hn::Set(du, 2891336453u));
  const VU w = hn::Mul(hn::Xor(hn::Shr(s, hn::Add(hn::ShiftRight<28>(s), hn::Set(du, 4u))), s), hn::Set(du, 277803737u));
  return hn::Xor(hn::ShiftRight<22>(w), w);
}

// The shifted value is below 2^24, so the signed conversion is exact and the result lies in [0,
// 1).
HWY_INLINE VF Uniform(VU h) {
  const DF df;
  const DI di;
  return hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<8>(h))), hn::Set(df, 1.0f / 16777216.0f));
}

// drawCellRowScalar for a lane's worth of cells at a time: the same hashes, so the same grains.
void DrawCellRow(const std::uint32_t* columnHashes, std::uint32_t j, CellRow& row) {
  const DU du;
  const DF df;
  const DI di;
  const std::size_t lanes = hn::Lanes(du), columns = row.columns;
  const float* cumulative = poissonCumulative();
  std::size_t c = 0;
  for (; c + lanes <= columns; c += lanes) {
    const VU base = Mix(hn::Add(hn::LoadU(du, columnHashes + c), hn::Set(du, j)));
    const VF u = Uniform(Mix(base));
    // The cumulative probabilities rise, so the count is how many of them u exceeds.
    auto count = hn::Zero(di);
    // A true mask lane is -1 as an integer, so subtracting it adds one.
    for (int k = 0; k < kMaxGrains - 1; ++k)
      count = hn::Sub(count, hn::VecFromMask(di, hn::RebindMask(di, hn::Gt(u, hn::Set(df, cumulative[k])))));
    hn::StoreU(count, di, row.count.data() + c);
    const int most = int(hn::GetLane(hn::MaxOfLanes(di, count)));
    // Lanes with fewer grains are written too; only the count tells which slots are real.
    for (int n = 0; n < most; ++n) {
      // Offset 0 decides the count; grain 0 takes offsets 1 to 3, grain 1 takes 4 to 6.
      const VU k = hn::Set(du, std::uint32_t(1 + 3 * n));
      const VU at = hn::Add(base, k);
      const std::size_t slot = std::size_t(n) * columns + c;
      hn::StoreU(Uniform(Mix(at)), df, row.fx.data() + slot);
      hn::StoreU(Uniform(Mix(hn::Add(at, hn::Set(du, 1u)))), df, row.fy.data() + slot);
      hn::StoreU(Mix(hn::Add(at, hn::Set(du, 2u))), du, row.shape.data() + slot);
    }
  }
  drawCellRowScalar(columnHashes, j, row, c);  // the last columns, one at a time
}

}  // namespace orvane::grain::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvane::grain {
HWY_EXPORT(DrawCellRow);

void drawCellRow(const std::uint32_t* columnHashes, std::uint32_t j, CellRow& row) {
  HWY_DYNAMIC_DISPATCH(DrawCellRow)(columnHashes, j, row);
}

}  // namespace orvane::grain
#endif
