#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/image/engine/PixelConversionFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "platform/image/engine/PixelConversionFast.h"

HWY_BEFORE_NAMESPACE();
namespace img::engine::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Floats become bytes in place, pixel order kept, as in DecodeDeviceRow8: each pixel's
// alpha is spread over its own 128-bit block and the clamps run on every lane, so no
// channel needs separating and joining again.
void EncodeDeviceRow8(const float* src, std::size_t n, bool bgra, std::uint8_t* dst) {
  std::size_t done = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<float> df;
  const hn::Rebind<std::int32_t, decltype(df)> di;
  const hn::Rebind<std::uint8_t, decltype(df)> d8;
  const std::size_t lanes = hn::Lanes(df);  // floats per step: lanes / 4 pixels
  if (lanes % 4 == 0) {
    std::uint8_t order[hn::MaxLanes(d8)];
    for (std::size_t k = 0; k < lanes; ++k) order[k] = std::uint8_t(bgra && k % 4 != 1 && k % 4 != 3 ? k ^ 2 : k);
    const auto swap = hn::LoadU(d8, order);
    const auto alphaLane = hn::RebindMask(df, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, 255.0f), half = hn::Set(df, 0.5f);
    const std::size_t floats = 4 * n;
    std::size_t i = 0;
    for (; i + lanes <= floats; i += lanes) {
      const auto v = hn::LoadU(df, src + i);
      const auto a = hn::Broadcast<3>(v);
      // Colour clamped to [0, alpha] is unpremultiplied colour clamped to [0, 1]; alpha
      // above 1 scales the colour down with it.
      const auto alpha = hn::Min(hn::Max(a, zero), one);
      const auto over = hn::Gt(a, one);
      // Alpha above 1 is rare: the division only when a lane has it.
      const auto shrink = hn::AllFalse(df, over) ? one : hn::IfThenElse(over, hn::Div(one, a), one);
      const auto colour = hn::Min(hn::Max(hn::Mul(v, shrink), zero), alpha);
      auto bytes = hn::DemoteTo(d8, hn::ConvertTo(di, hn::MulAdd(hn::IfThenElse(alphaLane, alpha, colour), scale, half)));
      if (bgra) bytes = hn::TableLookupBytes(bytes, swap);
      hn::StoreU(bytes, d8, dst + i);
    }
    done = i / 4;
  }
#endif
  encodeDeviceRow8Scalar(src + 4 * done, n - done, bgra, dst + 4 * done);
}

// Bytes become floats in place, pixel order kept: no channel needs separating, only R and
// B trading places within each pixel for BGRA, which a byte shuffle does before widening.
void DecodeDeviceRow8(const std::uint8_t* src, std::size_t n, bool bgra, float* dst) {
  const hn::ScalableTag<float> df;
  const hn::Rebind<std::int32_t, decltype(df)> di;
  const hn::Rebind<std::uint8_t, decltype(df)> d8;
  const std::size_t lanes = hn::Lanes(df);  // bytes per step: lanes / 4 pixels
  std::size_t done = 0;
  if (lanes % 4 == 0) {
    std::uint8_t order[hn::MaxLanes(d8)];
    for (std::size_t k = 0; k < lanes; ++k) order[k] = std::uint8_t(bgra && k % 4 != 1 && k % 4 != 3 ? k ^ 2 : k);
    const auto swap = hn::LoadU(d8, order);
    const auto scale = hn::Set(df, 1.0f / 255.0f);
    const std::size_t bytes = 4 * n;
    std::size_t i = 0;
    for (; i + lanes <= bytes; i += lanes) {
      auto v = hn::LoadU(d8, src + i);
      if (bgra) v = hn::TableLookupBytes(v, swap);
      hn::StoreU(hn::Mul(hn::ConvertTo(df, hn::PromoteTo(di, v)), scale), df, dst + i);
    }
    done = i / 4;
  }
  decodeDeviceRow8Scalar(src + 4 * done, n - done, bgra, dst + 4 * done);
}

}  // namespace img::engine::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::engine {
HWY_EXPORT(EncodeDeviceRow8);
HWY_EXPORT(DecodeDeviceRow8);

void decodeDeviceRow8(const std::uint8_t* src, std::size_t n, bool bgra, float* dst) {
  HWY_DYNAMIC_DISPATCH(DecodeDeviceRow8)(src, n, bgra, dst);
}

void decodeDeviceRow8Scalar(const std::uint8_t* src, std::size_t n, bool bgra, float* dst) {
  constexpr float k = 1.0f / 255.0f;
  for (std::size_t i = 0; i < n; ++i, src += 4, dst += 4) {
    dst[0] = (bgra ? src[2] : src[0]) * k;
    dst[1] = src[1] * k;
    dst[2] = (bgra ? src[0] : src[2]) * k;
    dst[3] = src[3] * k;
  }
}

void encodeDeviceRow8(const float* src, std::size_t n, bool bgra, std::uint8_t* dst) {
  HWY_DYNAMIC_DISPATCH(EncodeDeviceRow8)(src, n, bgra, dst);
}

void encodeDeviceRow8Scalar(const float* src, std::size_t n, bool bgra, std::uint8_t* dst) {
  const int ri = bgra ? 2 : 0, bi = 2 - ri;
  for (std::size_t i = 0; i < n; ++i, src += 4, dst += 4) {
    const float alpha = std::clamp(src[3], 0.0f, 1.0f);
    const float shrink = src[3] > 1 ? 1 / src[3] : 1;
    const auto byte = [&](float v) { return std::uint8_t(std::clamp(v * shrink, 0.0f, alpha) * 255.0f + 0.5f); };
    dst[ri] = byte(src[0]);
    dst[1] = byte(src[1]);
    dst[bi] = byte(src[2]);
    dst[3] = std::uint8_t(alpha * 255.0f + 0.5f);
  }
}

}  // namespace img::engine
#endif
