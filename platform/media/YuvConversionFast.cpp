/*
 * Runs the two picture conversions with vector instructions, row by row. Highway includes this
 * file again for each target it compiles, so the row functions exist once per instruction set,
 * while the part under HWY_ONCE is compiled a single time and picks a version for the running CPU.
 * Each row function handles whole vectors and leaves the remaining columns to the scalar
 * definition, which must give the same bytes.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/media/YuvConversionFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/media/YuvConversion.h"

HWY_BEFORE_NAMESPACE();
namespace media::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Two rows at a time, two vectors of pixels of each: four vectors of Y' and one of each
// chroma, from the same integer sums as the scalar definition.
void BgraToYuv420Rows(const std::uint8_t* row0, const std::uint8_t* row1, int width, std::uint8_t* y0,
                      std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr) {
  using namespace yuv;
#if HWY_TARGET == HWY_SCALAR
  // One lane has no pairs of lanes to add: the definition itself.
  bgraToYuv420RowsScalar(row0, row1, width, y0, y1, cb, cr);
#else
  const hn::ScalableTag<std::int32_t> di;
  // As many lanes as `di` but a byte each, so a store writes exactly `lanes` bytes.
  const hn::Rebind<std::uint8_t, decltype(di)> d8;
  using V = hn::Vec<decltype(di)>;
  const int lanes = int(hn::Lanes(di));
  const V byte = hn::Set(di, 0xFF);
  struct Rgb {
    V r, g, b;
  };
  const auto channels = [&](const std::uint8_t* p) {
    // A pixel is read as one little-endian integer, with B in the low byte and alpha on top. The
    // shifts copy the sign bit down, and the masks remove that along with the higher channels.
    const V v = hn::LoadU(di, reinterpret_cast<const std::int32_t*>(p));
    return Rgb{hn::And(hn::ShiftRight<16>(v), byte), hn::And(hn::ShiftRight<8>(v), byte), hn::And(v, byte)};
  };
  const auto luma = [&](const Rgb& c) {
    const V sum = hn::Add(hn::Add(hn::Mul(c.r, hn::Set(di, kYR)), hn::Mul(c.g, hn::Set(di, kYG))),
                          hn::Add(hn::Mul(c.b, hn::Set(di, kYB)), hn::Set(di, kYBias)));
    // Y' stays within 16-235 (white gives 235), so the narrowing has nothing to clip.
    return hn::DemoteTo(d8, hn::ShiftRight<16>(sum));
  };
  // Lanes 2k and 2k + 1 of the two vectors `lo`, `hi` added: one sum per pixel pair.
  const auto pairs = [&](V lo, V hi) { return hn::Add(hn::ConcatEven(di, hi, lo), hn::ConcatOdd(di, hi, lo)); };
  const auto chroma = [&](V r, V g, V b, std::int32_t kr, std::int32_t kg, std::int32_t kb) {
    const V sum = hn::Add(hn::Add(hn::Mul(r, hn::Set(di, kr)), hn::Mul(g, hn::Set(di, kg))),
                          hn::Add(hn::Mul(b, hn::Set(di, kb)), hn::Set(di, kCBias)));
    return hn::DemoteTo(d8, hn::ShiftRight<18>(sum));
  };
  int x = 0;
  // Two vectors of pixels make one vector of chroma. With 8 lanes and width 37, the loop covers
  // columns 0-31 and the scalar call 32-36.
  for (; x + 2 * lanes <= width; x += 2 * lanes) {
    const Rgb a0 = channels(row0 + 4 * x), b0 = channels(row0 + 4 * (x + lanes));
    const Rgb a1 = channels(row1 + 4 * x), b1 = channels(row1 + 4 * (x + lanes));
    hn::StoreU(luma(a0), d8, y0 + x);
    hn::StoreU(luma(b0), d8, y0 + x + lanes);
    hn::StoreU(luma(a1), d8, y1 + x);
    hn::StoreU(luma(b1), d8, y1 + x + lanes);
    // The rows are added first, then the column pairs, without dividing in between: a sum reaches
    // at most 4 · 255 = 1020, and the rounding happens once, in `chroma`.
    const V r = pairs(hn::Add(a0.r, a1.r), hn::Add(b0.r, b1.r));
    const V g = pairs(hn::Add(a0.g, a1.g), hn::Add(b0.g, b1.g));
    const V b = pairs(hn::Add(a0.b, a1.b), hn::Add(b0.b, b1.b));
    hn::StoreU(chroma(r, g, b, kCbR, kCbG, kCbB), d8, cb + x / 2);
    hn::StoreU(chroma(r, g, b, kCrR, kCrG, kCrB), d8, cr + x / 2);
  }
  // x is a multiple of 2 · lanes and so even, as the scalar pairs and their x / 2 chroma index
  // require.
  bgraToYuv420RowsScalar(row0, row1, width, y0, y1, cb, cr, x);
#endif
}

// One vector of pixels at a time, each lane one pixel's 32 bits of BGRA.
void Yuv444ToBgraRow(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                     const YuvToRgbMatrix& m, std::uint8_t* bgra) {
  const hn::ScalableTag<std::int32_t> di;
  const hn::Rebind<std::uint8_t, decltype(di)> d8;
  using V = hn::Vec<decltype(di)>;
  const int lanes = int(hn::Lanes(di));
  const V round = hn::Set(di, 1 << 15), zero = hn::Zero(di), byte = hn::Set(di, 255), alpha = hn::Set(di, std::int32_t(0xFF000000u));
  const V yOffset = hn::Set(di, m.yOffset), half = hn::Set(di, 128);
  // Clamping to a byte also keeps the channels apart: a negative or too large value would spill
  // into its neighbours when they are combined below.
  const auto channel = [&](V sum) { return hn::Min(hn::Max(hn::ShiftRight<16>(hn::Add(sum, round)), zero), byte); };
  int x = 0;
  for (; x + lanes <= width; x += lanes) {
    const V luma = hn::Mul(hn::Sub(hn::PromoteTo(di, hn::LoadU(d8, y + x)), yOffset), hn::Set(di, m.y));
    const V u = hn::Sub(hn::PromoteTo(di, hn::LoadU(d8, cb + x)), half);
    const V v = hn::Sub(hn::PromoteTo(di, hn::LoadU(d8, cr + x)), half);
    const V b = channel(hn::Add(luma, hn::Mul(u, hn::Set(di, m.cbB))));
    const V g = channel(hn::Sub(luma, hn::Add(hn::Mul(u, hn::Set(di, m.cbG)), hn::Mul(v, hn::Set(di, m.crG)))));
    const V r = channel(hn::Add(luma, hn::Mul(v, hn::Set(di, m.crR))));
    // B ends up in the lowest byte, which on a little-endian machine is stored first, giving B, G,
    // R, A in memory.
    const V pixels = hn::Or(hn::Or(b, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(r), alpha));
    hn::StoreU(pixels, di, reinterpret_cast<std::int32_t*>(bgra + 4 * x));
  }
  yuv444ToBgraRowScalar(y, cb, cr, width, m, bgra, x);
}

}  // namespace media::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace media {
HWY_EXPORT(BgraToYuv420Rows);
HWY_EXPORT(Yuv444ToBgraRow);

void bgraToYuv420(const std::uint8_t* bgra, std::size_t rowBytes, int width, int height, const YuvPlanes& out) {
  for (int y = 0; y < height; y += 2) {
    // For an odd height the last row serves as both rows. Its Y' is then written twice with the
    // same values, and no row past the picture is read.
    const int next = y + 1 < height ? y + 1 : y;
    HWY_DYNAMIC_DISPATCH(BgraToYuv420Rows)
    (bgra + std::size_t(y) * rowBytes, bgra + std::size_t(next) * rowBytes, width, out.y + y * out.yStride,
     out.y + next * out.yStride, out.cb + (y / 2) * out.cbStride, out.cr + (y / 2) * out.crStride);
  }
}

void yuv444ToBgra(const ConstYuvPlanes& in, int width, int height, const YuvToRgbMatrix& m, std::uint8_t* bgra,
                  std::size_t rowBytes) {
  // Chroma is at full resolution, so rows are independent and an odd height needs no special case.
  for (int y = 0; y < height; ++y)
    HWY_DYNAMIC_DISPATCH(Yuv444ToBgraRow)
    (in.y + y * in.yStride, in.cb + y * in.cbStride, in.cr + y * in.crStride, width, m, bgra + std::size_t(y) * rowBytes);
}

}  // namespace media
#endif
