/*
 * Computes weighted sums of float rows and of RGBA pixels with SIMD, choosing the instruction set
 * at run time. Highway includes this source again for each target, which compiles the capitalised
 * kernels once per target in a namespace of their own; the part under HWY_ONCE is compiled a
 * single time and holds the public functions. Those either dispatch to the best kernel for the
 * processor or, in the Scalar variants, run the plain loops. The kernels also fall back on plain
 * loops for leftovers too short for a vector and for targets without four lanes.
 */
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
  // Four vectors at a time: their chains of multiply-adds overlap.
  for (; i + 4 * lanes <= count; i += 4 * lanes) {
    // Four separate sums do not wait for one another's results. With 8 lanes and a count of 45,
    // this loop covers 32 floats, the next one 8, and the plain loop the last 5.
    auto a0 = hn::Zero(d), a1 = hn::Zero(d), a2 = hn::Zero(d), a3 = hn::Zero(d);
    for (std::size_t k = 0; k < taps; ++k) {
      const auto w = hn::Set(d, weights[k]);
      const float* row = rows[k] + i;
      a0 = hn::MulAdd(w, hn::LoadU(d, row), a0);
      a1 = hn::MulAdd(w, hn::LoadU(d, row + lanes), a1);
      a2 = hn::MulAdd(w, hn::LoadU(d, row + 2 * lanes), a2);
      a3 = hn::MulAdd(w, hn::LoadU(d, row + 3 * lanes), a3);
    }
    hn::StoreU(a0, d, out + i);
    hn::StoreU(a1, d, out + i + lanes);
    hn::StoreU(a2, d, out + i + 2 * lanes);
    hn::StoreU(a3, d, out + i + 3 * lanes);
  }
  for (; i + lanes <= count; i += lanes) {
    auto acc = hn::Zero(d);
    for (std::size_t k = 0; k < taps; ++k) acc = hn::MulAdd(hn::Set(d, weights[k]), hn::LoadU(d, rows[k] + i), acc);
    hn::StoreU(acc, d, out + i);
  }
  // Loading a whole vector here would read and write past `count`.
  for (; i < count; ++i) {
    float acc = 0;
    for (std::size_t k = 0; k < taps; ++k) acc += weights[k] * rows[k][i];
    out[i] = acc;
  }
}

#if HWY_TARGET != HWY_SCALAR
// Four-float pixels [first, first + lanes / 4) of a vector stored `stride` pixels apart.
template <class D>
HWY_INLINE void StorePixelsApart(D d, hn::Vec<D> v, float* out, std::size_t stride) {
  // Halves the vector until one pixel of four floats is left. With 16 lanes and a stride of 3, the
  // upper half starts 3 · 4 · 2 = 24 floats on, at pixel 6, so the four pixels land at 0, 3, 6 and
  // 9.
  if constexpr (hn::MaxLanes(D()) <= 4) {
    hn::StoreU(v, d, out);
  } else {
    const hn::Half<D> dh;
    StorePixelsApart(dh, hn::LowerHalf(dh, v), out, stride);
    StorePixelsApart(dh, hn::UpperHalf(dh, v), out + stride * 4 * (hn::MaxLanes(dh) / 4), stride);
  }
}
#endif

void StridedTapsAcross(const float* in, const float* weights, std::size_t taps, std::size_t count, float* out,
                       std::size_t stride) {
  std::size_t m = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<float> d;
  const std::size_t pixels = hn::Lanes(d) / 4;  // outputs per vector
  // The sum starts from weights[0] rather than from zero, so it needs at least one tap; with none,
  // the scalar call below writes zeros. A vector must also hold whole pixels.
  if (pixels >= 1 && hn::MaxLanes(d) % 4 == 0 && taps > 0) {
    for (; m + pixels <= count; m += pixels) {
      const float* p = in + 4 * m;
      auto acc = hn::Mul(hn::Set(d, weights[0]), hn::LoadU(d, p));
      // Neighbouring outputs share their weights and read inputs one pixel apart, so moving the
      // load by 4 · k floats serves a whole vector of outputs with tap k.
      for (std::size_t k = 1; k < taps; ++k) acc = hn::MulAdd(hn::Set(d, weights[k]), hn::LoadU(d, p + 4 * k), acc);
      StorePixelsApart(d, acc, out + m * stride * 4, stride);
    }
  }
#endif
  // Finishes the outputs that do not fill a vector, or does all of them if the loop never ran.
  // With 7 outputs and 2 per vector, m is 6 and one pixel is left.
  stridedTapsAcrossScalar(in + 4 * m, weights, taps, count - m, out + m * stride * 4, stride);
}

// One pixel (four lanes) per output, the taps in the reference's order.
void TapsAcross(const float* in, const TapRun* runs, std::size_t n, float* out) {
#if HWY_TARGET == HWY_SCALAR
  tapsAcrossScalar(in, runs, n, out);
#else
  // Each output has its own start and weights, so wider vectors could not share a tap between
  // pixels; the four lanes are the channels of one pixel.
  const hn::FixedTag<float, 4> d;
  for (std::size_t i = 0; i < n; ++i) {
    const TapRun& run = runs[i];
    const float* p = in + 4 * run.first;
    auto acc = hn::Zero(d);
    for (std::size_t k = 0; k < run.count; ++k) acc = hn::MulAdd(hn::Set(d, run.weights[k]), hn::LoadU(d, p + 4 * k), acc);
    hn::StoreU(acc, d, out + 4 * i);
  }
#endif
}

}  // namespace img::filters::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::filters {
// Each export builds the table of per-target functions that HWY_DYNAMIC_DISPATCH looks up below,
// so it has to come before the dispatching function.
HWY_EXPORT(WeightedRows);
HWY_EXPORT(StridedTapsAcross);
HWY_EXPORT(TapsAcross);

void tapsAcross(const float* in, const TapRun* runs, std::size_t n, float* out) {
  HWY_DYNAMIC_DISPATCH(TapsAcross)(in, runs, n, out);
}

void tapsAcrossScalar(const float* in, const TapRun* runs, std::size_t n, float* out) {
  for (std::size_t i = 0; i < n; ++i) {
    // A run with a count of 0 leaves these sums at zero and so writes a transparent black pixel.
    float acc[4] = {0, 0, 0, 0};
    const float* p = in + 4 * runs[i].first;
    for (std::size_t k = 0; k < runs[i].count; ++k)
      for (int c = 0; c < 4; ++c) acc[c] += runs[i].weights[k] * p[4 * k + c];
    for (int c = 0; c < 4; ++c) out[4 * i + c] = acc[c];
  }
}

void stridedTapsAcross(const float* in, const float* weights, std::size_t taps, std::size_t count, float* out,
                       std::size_t stride) {
  HWY_DYNAMIC_DISPATCH(StridedTapsAcross)(in, weights, taps, count, out, stride);
}

void stridedTapsAcrossScalar(const float* in, const float* weights, std::size_t taps, std::size_t count, float* out,
                             std::size_t stride) {
  for (std::size_t m = 0; m < count; ++m) {
    const float* p = in + 4 * m;
    // Only every `stride`-th pixel is written and those between stay untouched, so the passes of
    // an enlargement can interleave: for a factor of 3, three passes starting one output pixel
    // apart fill the row.
    float* o = out + m * stride * 4;
    for (int c = 0; c < 4; ++c) {
      float acc = 0;
      for (std::size_t k = 0; k < taps; ++k) acc += weights[k] * p[4 * k + c];
      o[c] = acc;
    }
  }
}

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
