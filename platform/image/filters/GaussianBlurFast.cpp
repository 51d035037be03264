// The fast paths of the Gaussian blur: the convolution of one row or column, and the
// recursive filter over whole rows and columns. Compiled for each SIMD target and
// chosen at run time; the plain versions in GaussianBlur.cpp are their references.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/image/filters/GaussianBlurFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <vector>

#include "platform/image/filters/GaussianBlur.h"

HWY_BEFORE_NAMESPACE();
namespace img::filters::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ConvolveLine(const float* in, float* out, std::size_t count, std::size_t step, const float* taps, int reach) {
  const hn::ScalableTag<float> d;
  const std::size_t lanes = hn::Lanes(d);
  const std::ptrdiff_t s = std::ptrdiff_t(step);
  std::size_t i = 0;
  // The taps are symmetric: pairs of samples share one multiplication. Four outputs at a
  // time, so that four chains of multiply-adds overlap instead of each waiting for its
  // last step; every output sums its taps in the same order either way.
  for (; i + 4 * lanes <= count; i += 4 * lanes) {
    const float* centre = in + std::ptrdiff_t(i);
    const std::ptrdiff_t l = std::ptrdiff_t(lanes);
    const auto middle = hn::Set(d, taps[reach]);
    auto a0 = hn::Mul(middle, hn::LoadU(d, centre)), a1 = hn::Mul(middle, hn::LoadU(d, centre + l));
    auto a2 = hn::Mul(middle, hn::LoadU(d, centre + 2 * l)), a3 = hn::Mul(middle, hn::LoadU(d, centre + 3 * l));
    for (int k = 1; k <= reach; ++k) {
      const auto tap = hn::Set(d, taps[reach + k]);
      const float* before = centre - k * s;
      const float* after = centre + k * s;
      a0 = hn::MulAdd(tap, hn::Add(hn::LoadU(d, before), hn::LoadU(d, after)), a0);
      a1 = hn::MulAdd(tap, hn::Add(hn::LoadU(d, before + l), hn::LoadU(d, after + l)), a1);
      a2 = hn::MulAdd(tap, hn::Add(hn::LoadU(d, before + 2 * l), hn::LoadU(d, after + 2 * l)), a2);
      a3 = hn::MulAdd(tap, hn::Add(hn::LoadU(d, before + 3 * l), hn::LoadU(d, after + 3 * l)), a3);
    }
    hn::StoreU(a0, d, out + i);
    hn::StoreU(a1, d, out + i + lanes);
    hn::StoreU(a2, d, out + i + 2 * lanes);
    hn::StoreU(a3, d, out + i + 3 * lanes);
  }
  for (; i + lanes <= count; i += lanes) {
    const float* centre = in + std::ptrdiff_t(i);
    auto acc = hn::Mul(hn::Set(d, taps[reach]), hn::LoadU(d, centre));
    for (int k = 1; k <= reach; ++k)
      acc = hn::MulAdd(hn::Set(d, taps[reach + k]), hn::Add(hn::LoadU(d, centre - k * s), hn::LoadU(d, centre + k * s)), acc);
    hn::StoreU(acc, d, out + i);
  }
  for (; i < count; ++i) {
    float acc = 0;
    for (int k = 0; k <= 2 * reach; ++k) acc += taps[k] * in[(k - reach) * s + std::ptrdiff_t(i)];
    out[i] = acc;
  }
}

void UnsharpLine(float* out, const float* in, const float* blurred, std::size_t floats, float k) {
  const hn::ScalableTag<float> d;
  const std::size_t lanes = hn::Lanes(d);
  const auto vk = hn::Set(d, k);
  std::size_t i = 0;
  for (; i + lanes <= floats; i += lanes) {
    const auto v = hn::LoadU(d, in + i);
    hn::StoreU(hn::MulAdd(vk, hn::Sub(v, hn::LoadU(d, blurred + i)), v), d, out + i);
  }
  unsharpLine(out + i, in + i, blurred + i, floats - i, k);
}

// Deriche's recursion over `count` samples of W floats each (W = 4: one pixel of a row;
// W = 16: four neighbouring pixels of a column), samples `step` floats apart. Every
// float is an independent signal; all W advance together, in double precision.
template <std::size_t W>
void RecursiveBlock(float* data, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                    std::vector<double>& causal) {
  const hn::CappedTag<double, 4> dd;
  const hn::Rebind<float, decltype(dd)> df;
  const std::size_t L = hn::Lanes(dd);
  const std::size_t V = W / L;  // vectors per sample
  using VD = hn::Vec<decltype(dd)>;
  causal.resize(count * W);

  const VD n0 = hn::Set(dd, g.n[0]), n1 = hn::Set(dd, g.n[1]), n2 = hn::Set(dd, g.n[2]), n3 = hn::Set(dd, g.n[3]);
  const VD m1 = hn::Set(dd, g.m[1]), m2 = hn::Set(dd, g.m[2]), m3 = hn::Set(dd, g.m[3]), m4 = hn::Set(dd, g.m[4]);
  const VD d1 = hn::Set(dd, g.d[1]), d2 = hn::Set(dd, g.d[2]), d3 = hn::Set(dd, g.d[3]), d4 = hn::Set(dd, g.d[4]);
  const auto load = [&](std::size_t j, std::size_t v) { return hn::PromoteTo(dd, hn::LoadU(df, data + j * step + v * L)); };

  VD x1[W], x2[W], x3[W], x4[W], y1[W], y2[W], y3[W], y4[W];  // V <= W entries used
  // Causal: the line is taken to continue before its start with its first value.
  for (std::size_t v = 0; v < V; ++v) {
    x1[v] = x2[v] = x3[v] = load(0, v);
    y1[v] = y2[v] = y3[v] = y4[v] = hn::Mul(x1[v], hn::Set(dd, g.causalGain));
  }
  for (std::size_t j = 0; j < count; ++j) {
    for (std::size_t v = 0; v < V; ++v) {
      const VD x0 = load(j, v);
      // The older terms first, so the chain from one output to the next is one step.
      VD t = hn::MulAdd(n3, x3[v], hn::MulAdd(n2, x2[v], hn::MulAdd(n1, x1[v], hn::Mul(n0, x0))));
      t = hn::NegMulAdd(d4, y4[v], hn::NegMulAdd(d3, y3[v], hn::NegMulAdd(d2, y2[v], t)));
      const VD y = hn::NegMulAdd(d1, y1[v], t);
      hn::StoreU(y, dd, causal.data() + j * W + v * L);
      x3[v] = x2[v], x2[v] = x1[v], x1[v] = x0;
      y4[v] = y3[v], y3[v] = y2[v], y2[v] = y1[v], y1[v] = y;
    }
  }
  // Anti-causal: continues after the end with the last value; adds to the causal part.
  for (std::size_t v = 0; v < V; ++v) {
    x1[v] = x2[v] = x3[v] = x4[v] = load(count - 1, v);
    y1[v] = y2[v] = y3[v] = y4[v] = hn::Mul(x1[v], hn::Set(dd, g.anticausalGain));
  }
  for (std::size_t j = count; j-- > 0;) {
    for (std::size_t v = 0; v < V; ++v) {
      const VD x0 = load(j, v);
      VD t = hn::MulAdd(m4, x4[v], hn::MulAdd(m3, x3[v], hn::MulAdd(m2, x2[v], hn::Mul(m1, x1[v]))));
      t = hn::NegMulAdd(d4, y4[v], hn::NegMulAdd(d3, y3[v], hn::NegMulAdd(d2, y2[v], t)));
      const VD y = hn::NegMulAdd(d1, y1[v], t);
      const VD sum = hn::Add(y, hn::LoadU(dd, causal.data() + j * W + v * L));
      hn::StoreU(hn::DemoteTo(df, sum), df, data + j * step + v * L);
      x4[v] = x3[v], x3[v] = x2[v], x2[v] = x1[v], x1[v] = x0;
      y4[v] = y3[v], y3[v] = y2[v], y2[v] = y1[v], y1[v] = y;
    }
  }
}

void RecursiveRow(float* row, std::size_t count, const RecursiveGaussian& g, std::vector<double>& scratch) {
  RecursiveBlock<4>(row, count, 4, g, scratch);
}

void RecursiveColumns4(float* top, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                       std::vector<double>& scratch) {
  RecursiveBlock<16>(top, count, step, g, scratch);
}

}  // namespace img::filters::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::filters {
HWY_EXPORT(ConvolveLine);
HWY_EXPORT(UnsharpLine);
HWY_EXPORT(RecursiveRow);
HWY_EXPORT(RecursiveColumns4);

void convolveLineFast(const float* in, float* out, std::size_t count, std::size_t step, const float* taps, int reach) {
  HWY_DYNAMIC_DISPATCH(ConvolveLine)(in, out, count, step, taps, reach);
}

void unsharpLineFast(float* out, const float* in, const float* blurred, std::size_t floats, float k) {
  HWY_DYNAMIC_DISPATCH(UnsharpLine)(out, in, blurred, floats, k);
}

void recursiveRowFast(float* row, std::size_t count, const RecursiveGaussian& g, std::vector<double>& scratch) {
  HWY_DYNAMIC_DISPATCH(RecursiveRow)(row, count, g, scratch);
}

void recursiveColumnsFast(float* top, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                          std::vector<double>& scratch) {
  HWY_DYNAMIC_DISPATCH(RecursiveColumns4)(top, count, step, g, scratch);
}

}  // namespace img::filters
#endif
