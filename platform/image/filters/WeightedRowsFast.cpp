#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/image/filters/WeightedRowsFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/image/filters/WeightedRows.h"

HWY_BEFORE_NAMESPACE();
namespace img::filters::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The taps in the same order as the reference, so only a fused multiply-add can tell them apart.
void WeightedRows(const float* const* rows, const float* weights, std::size_t taps, float* out, std::size_t count) {
  const hn::ScalableTag<float> d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    auto acc = hn::Zero(d);
    for (std::size_t k = 0; k < taps; ++k) acc = hn::MulAdd(hn::Set(d, weights[k]), hn::LoadU(d, rows[k] + i), acc);
    hn::StoreU(acc, d, out + i);
  }
  for (; i < count; ++i) {
    float acc = 0;
    for (std::size_t k = 0; k < taps; ++k) acc += weights[k] * rows[k][i];
    out[i] = acc;
  }
}

}  // namespace img::filters::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::filters {
HWY_EXPORT(WeightedRows);

void weightedRows(const float* const* rows, const float* weights, std::size_t taps, float* out, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(WeightedRows)(rows, weights, taps, out, count);
}

void weightedRowsScalar(const float* const* rows, const float* weights, std::size_t taps, float* out,
                        std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    float acc = 0;
    for (std::size_t k = 0; k < taps; ++k) acc += weights[k] * rows[k][i];
    out[i] = acc;
  }
}

}  // namespace img::filters
#endif
