// The SIMD paths of the colour and blend kernels: pixels are loaded as four vectors of
// R, G, B and A, worked on lane by lane and stored back; the rows' last pixels (fewer
// than a vector) go through the plain references.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/image/filters/ColorKernelsFast.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <vector>

#include "platform/image/filters/BlendKernels.h"
#include "platform/image/filters/ColorKernels.h"

HWY_BEFORE_NAMESPACE();
namespace img::filters::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

struct Pixels {
  V r, g, b, a;
};

// 1/a where a > 0, else 0: unpremultiplying a transparent pixel gives black. Opaque
// pixels (every video frame's) skip the division, whose result would be 1 exactly.
V inverseAlpha(D d, V a) {
  const V one = hn::Set(d, 1.0f);
  if (hn::AllTrue(d, hn::Eq(a, one))) return one;
  return hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Div(one, a));
}

#if HWY_TARGET != HWY_SCALAR
// The alpha lane of each pixel, for kernels that keep the pixels interleaved.
auto alphaLanes(D d) {
  const hn::RebindToSigned<D> di;
  return hn::RebindMask(d, hn::Eq(hn::And(hn::Iota(di, 0), hn::Set(di, 3)), hn::Set(di, 3)));
}
#endif

// Runs `kernel` over whole vectors of pixels and returns how many pixels it did.
template <class Kernel>
std::size_t forEachVector(float* p, std::size_t n, Kernel kernel) {
  const D d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    Pixels px;
    hn::LoadInterleaved4(d, p + 4 * i, px.r, px.g, px.b, px.a);
    kernel(d, px, i);
    hn::StoreInterleaved4(px.r, px.g, px.b, px.a, d, p + 4 * i);
  }
  return i;
}

// table[index] and table[index + 1] for each lane. Neighbouring entries are read as one
// 64-bit element, which halves the elements gathered: gathers cost by the element.
template <class VI>
void gatherNeighbours(D d, const float* table, VI index, V& lo, V& hi) {
#if HWY_TARGET == HWY_SCALAR
  lo = hn::GatherIndex(d, table, index);
  hi = hn::GatherIndex(d, table + 1, index);
#else
  const hn::RebindToSigned<D> di;
  const hn::Half<decltype(di)> dh;
  const hn::RepartitionToWide<decltype(di)> dw;
  const auto bytes = hn::ShiftLeft<2>(index);
  const auto* base = reinterpret_cast<const std::int64_t*>(table);
  const V first = hn::BitCast(d, hn::GatherOffset(dw, base, hn::PromoteTo(dw, hn::LowerHalf(dh, bytes))));
  const V second = hn::BitCast(d, hn::GatherOffset(dw, base, hn::PromoteTo(dw, hn::UpperHalf(dh, bytes))));
  lo = hn::ConcatEven(d, second, first);
  hi = hn::ConcatOdd(d, second, first);
#endif
}

// Linear interpolation in a table of steps + 1 entries at u in [0, 1].
V lookUp(D d, const float* table, int steps, V u) {
  const hn::RebindToSigned<D> di;
  const V f = hn::Mul(hn::Min(hn::Max(u, hn::Zero(d)), hn::Set(d, 1.0f)), hn::Set(d, float(steps)));
  const auto index = hn::Min(hn::ConvertTo(di, f), hn::Set(di, steps - 1));
  V lo, hi;
  gatherNeighbours(d, table, index, lo, hi);
  return hn::MulAdd(hn::Sub(hi, lo), hn::Sub(f, hn::ConvertTo(d, index)), lo);
}

// Each lane's coefficient from one of CubicPieces' arrays. Where a vector holds at least
// 8 lanes the array is read as whole vectors and each lane's entry picked with a lane
// permute; narrower targets gather.
template <class VI>
V pieceCoefficient(D d, const float* c, VI index) {
  constexpr std::size_t lanes = hn::MaxLanes(D());
#if HWY_TARGET <= HWY_AVX3
  // Two vectors hold all 32 entries: one two-table permute picks every lane's entry.
  // (This Highway has no portable two-table permute.)
  if constexpr (lanes == 16 && CubicPieces::kCount == 32)
    return V{_mm512_permutex2var_ps(hn::LoadU(d, c).raw, index.raw, hn::LoadU(d, c + 16).raw)};
#endif
  if constexpr (lanes < 8) {
    return hn::GatherIndex(d, c, index);
  } else {
    const hn::RebindToSigned<D> di;
    const auto within = hn::IndicesFromVec(d, hn::And(index, hn::Set(di, int(lanes - 1))));
    V out = hn::TableLookupLanes(hn::LoadU(d, c), within);
    for (std::size_t k = lanes; k < std::size_t(CubicPieces::kCount); k += lanes) {
      const auto here = hn::RebindMask(d, hn::Gt(index, hn::Set(di, int(k) - 1)));
      out = hn::IfThenElse(here, hn::TableLookupLanes(hn::LoadU(d, c + k), within), out);
    }
    return out;
  }
}

// CubicPieces::at for every lane.
V lookUp(D d, const CubicPieces& pieces, V u) {
  const hn::RebindToSigned<D> di;
  const V f = hn::Mul(hn::Min(hn::Max(u, hn::Zero(d)), hn::Set(d, 1.0f)), hn::Set(d, float(CubicPieces::kCount)));
  const auto index = hn::Min(hn::ConvertTo(di, f), hn::Set(di, CubicPieces::kCount - 1));
  const V t = hn::Sub(f, hn::ConvertTo(d, index));
  const auto c = [&](const std::array<float, CubicPieces::kCount>& k) { return pieceCoefficient(d, k.data(), index); };
  return hn::MulAdd(hn::MulAdd(hn::MulAdd(c(pieces.c3), t, c(pieces.c2)), t, c(pieces.c1)), t, c(pieces.c0));
}

void ColorControlsRow(float* p, std::size_t n, float s, float b, float k) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V inv = inverseAlpha(d, px.a);
    const V r = hn::Mul(px.r, inv), g = hn::Mul(px.g, inv), bl = hn::Mul(px.b, inv);
    const V y = hn::MulAdd(r, hn::Set(d, 0.2125f), hn::MulAdd(g, hn::Set(d, 0.7154f), hn::Mul(bl, hn::Set(d, 0.0721f))));
    const V vs = hn::Set(d, s), vk = hn::Set(d, k), offset = hn::Set(d, 0.5f + b), half = hn::Set(d, 0.5f);
    const auto adjust = [&](V c) {
      const V saturated = hn::MulAdd(vs, hn::Sub(c, y), y);
      return hn::Mul(hn::MulAdd(hn::Sub(saturated, half), vk, offset), px.a);
    };
    px.r = adjust(r);
    px.g = adjust(g);
    px.b = adjust(bl);
  });
  colorControlsRowScalar(p + 4 * done, n - done, s, b, k);
}

void ColorMatrixRow(float* p, std::size_t n, const float* m) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V inv = inverseAlpha(d, px.a);
    const V s[4] = {hn::Mul(px.r, inv), hn::Mul(px.g, inv), hn::Mul(px.b, inv), px.a};
    V o[4];
    for (int r = 0; r < 4; ++r) {
      o[r] = hn::Set(d, m[5 * r + 4]);
      for (int c = 0; c < 4; ++c) o[r] = hn::MulAdd(hn::Set(d, m[5 * r + c]), s[c], o[r]);
    }
    const V a = hn::Min(hn::Max(o[3], hn::Zero(d)), hn::Set(d, 1.0f));
    px.r = hn::Mul(o[0], a);
    px.g = hn::Mul(o[1], a);
    px.b = hn::Mul(o[2], a);
    px.a = a;
  });
  colorMatrixRowScalar(p + 4 * done, n - done, m);
}

// Works on the floats as they lie: each 128-bit block holds one pixel, whose alpha is
// spread over the block to tell the pixels without positive alpha.
template <class DF>
std::size_t alphaScaleVectors(DF d, float* p, std::size_t n, float s) {
  std::size_t i = 0;
  if constexpr (hn::MaxLanes(DF()) >= 4) {
    const std::size_t pixels = hn::Lanes(d) / 4;
    const auto vs = hn::Set(d, s);
    for (; i + pixels <= n; i += pixels) {
      const auto v = hn::LoadU(d, p + 4 * i);
      hn::StoreU(hn::IfThenZeroElse(hn::Le(hn::Broadcast<3>(v), hn::Zero(d)), hn::Mul(v, vs)), d, p + 4 * i);
    }
  }
  return i;
}

void AlphaScaleRow(float* p, std::size_t n, float s) {
  const std::size_t done = alphaScaleVectors(D(), p, n, s);
  p += 4 * done;
  for (std::size_t i = done; i < n; ++i, p += 4)
    for (int c = 0; c < 4; ++c) p[c] = p[3] > 0 ? p[c] * s : 0.0f;
}

void Matrix3Row(float* p, std::size_t n, const float* m) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V r = px.r, g = px.g, b = px.b;
    const auto row = [&](int k) {
      return hn::MulAdd(hn::Set(d, m[3 * k]), r, hn::MulAdd(hn::Set(d, m[3 * k + 1]), g, hn::Mul(hn::Set(d, m[3 * k + 2]), b)));
    };
    px.r = row(0);
    px.g = row(1);
    px.b = row(2);
  });
  matrix3RowScalar(p + 4 * done, n - done, m);
}

// The segment is chosen with comparisons and selects, so no table is gathered from.
void ToneCurveRow(float* p, std::size_t n, const SplineSegments& s) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V inv = inverseAlpha(d, px.a);
    const auto curve = [&](V c) {
      const V u = hn::Min(hn::Max(hn::Mul(c, inv), hn::Zero(d)), hn::Set(d, 1.0f));
      const V v = hn::Min(hn::Max(hn::Sqrt(u), hn::Set(d, s.lo)), hn::Set(d, s.hi));
      V start = hn::Set(d, s.start[0]), a = hn::Set(d, s.a[0]), b = hn::Set(d, s.b[0]), c2 = hn::Set(d, s.c[0]),
        c3 = hn::Set(d, s.d[0]);
      for (int k = 1; k < s.count; ++k) {
        const auto on = hn::Ge(v, hn::Set(d, s.start[k]));
        start = hn::IfThenElse(on, hn::Set(d, s.start[k]), start);
        a = hn::IfThenElse(on, hn::Set(d, s.a[k]), a);
        b = hn::IfThenElse(on, hn::Set(d, s.b[k]), b);
        c2 = hn::IfThenElse(on, hn::Set(d, s.c[k]), c2);
        c3 = hn::IfThenElse(on, hn::Set(d, s.d[k]), c3);
      }
      const V t = hn::Sub(v, start);
      const V y = hn::MulAdd(hn::MulAdd(hn::MulAdd(c3, t, c2), t, b), t, a);
      return hn::Mul(hn::Mul(y, hn::Abs(y)), px.a);
    };
    px.r = curve(px.r);
    px.g = curve(px.g);
    px.b = curve(px.b);
  });
  toneCurveRowScalar(p + 4 * done, n - done, s);
}

// Vectors with a colour outside [0, 1] (rare: extended-range colour) are left as they
// are and then go through the reference, which uses the exact curve there.
void TransferCurveRow(float* p, std::size_t n, const float* table, int steps, TransferCurve exact) {
  std::vector<std::size_t> outside;
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t i) {
    const V inv = inverseAlpha(d, px.a);
    const V r = hn::Mul(px.r, inv), g = hn::Mul(px.g, inv), b = hn::Mul(px.b, inv);
    const V zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    const auto inside = [&](V c) { return hn::And(hn::Ge(c, zero), hn::Le(c, one)); };
    if (!hn::AllTrue(d, hn::And(inside(r), hn::And(inside(g), inside(b))))) {
      outside.push_back(i);
      return;
    }
    px.r = hn::Mul(lookUp(d, table, steps, r), px.a);
    px.g = hn::Mul(lookUp(d, table, steps, g), px.a);
    px.b = hn::Mul(lookUp(d, table, steps, b), px.a);
  });
  const std::size_t lanes = hn::Lanes(D());
  for (std::size_t i : outside) transferCurveRowScalar(p + 4 * i, lanes, table, steps, exact);
  transferCurveRowScalar(p + 4 * done, n - done, table, steps, exact);
}

void ClampToAlphaRow(float* p, std::size_t n) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const auto opaque = hn::Gt(px.a, hn::Zero(d));
    const auto clamp = [&](V c) { return hn::IfThenElseZero(opaque, hn::Min(hn::Max(c, hn::Zero(d)), px.a)); };
    px.r = clamp(px.r);
    px.g = clamp(px.g);
    px.b = clamp(px.b);
  });
  clampToAlphaRowScalar(p + 4 * done, n - done);
}

void PerceptualCurveRow(float* p, std::size_t n, const CubicPieces& curve) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V inv = inverseAlpha(d, px.a);
    const auto channel = [&](V c) {
      const V u = hn::Sqrt(hn::Min(hn::Max(hn::Mul(c, inv), hn::Zero(d)), hn::Set(d, 1.0f)));
      return hn::Mul(lookUp(d, curve, u), px.a);
    };
    px.r = channel(px.r);
    px.g = channel(px.g);
    px.b = channel(px.b);
  });
  perceptualCurveRowScalar(p + 4 * done, n - done, curve);
}

void LuminanceGainRow(float* p, std::size_t n, const float* table, int steps, float below) {
  const std::size_t done = forEachVector(p, n, [&](D d, Pixels& px, std::size_t) {
    const V y = hn::Mul(hn::MulAdd(px.r, hn::Set(d, 0.2126f), hn::MulAdd(px.g, hn::Set(d, 0.7152f), hn::Mul(px.b, hn::Set(d, 0.0722f)))),
                        inverseAlpha(d, px.a));
    const V m = hn::Sqrt(hn::Max(y, hn::Zero(d)));
    V gain = hn::IfThenElse(hn::Lt(m, hn::Set(d, 1e-6f)), hn::Set(d, below), lookUp(d, table, steps, m));
    gain = hn::IfThenElse(hn::Gt(px.a, hn::Zero(d)), gain, hn::Set(d, 1.0f));
    px.r = hn::Mul(px.r, gain);
    px.g = hn::Mul(px.g, gain);
    px.b = hn::Mul(px.b, gain);
  });
  luminanceGainRowScalar(p + 4 * done, n - done, table, steps, below);
}

// x^power as exp(power · log x), with 0 for x = 0 (power is positive).
HWY_INLINE V pow(D d, V x, float power) {
  const V y = hn::Exp(d, hn::Mul(hn::Set(d, power), hn::Log(d, x)));
  return hn::IfThenZeroElse(hn::Le(x, hn::Zero(d)), y);
}

void VignetteRow(float* p, std::size_t n, std::int64_t x, std::int64_t y, const VignetteGeometry& g, float intensity,
                 float power, const CubicPieces* pieces) {
  const float dy = float((double(y) + 0.5 - g.cy) * g.invHalfDiagonal);
  // Offsets from the centre in pixels are whole or half numbers, exact in float, so the
  // centre pixel's distance is exactly 0 as in the reference: a small power is steep there.
  const float x0 = float(double(x) + 0.5 - g.cx), step = float(g.invHalfDiagonal);
  const D d;
  // The gains of a vector of pixels at once.
  const auto gains = [&](std::size_t i) {
    const V dx = hn::Mul(hn::Add(hn::Iota(d, 0.0f), hn::Set(d, x0 + float(i))), hn::Set(d, step));
    const V d2 = hn::MulAdd(dx, dx, hn::Set(d, dy * dy));
    const V u = hn::Min(d2, hn::Set(d, 1.0f));
    const V darkening = pieces ? lookUp(d, *pieces, u) : pow(d, u, power);
    return hn::NegMulAdd(hn::Set(d, intensity), darkening, hn::Set(d, 1.0f));
  };
  std::size_t done = 0;
#if HWY_TARGET != HWY_SCALAR
  const std::size_t lanes = hn::Lanes(d);
  if (lanes % 4 == 0) {
    // The pixels stay interleaved: each quarter of the gains is spread over its pixels'
    // colour lanes (alpha keeps a gain of 1), a permute per vector of pixels in place of
    // separating the channels and joining them again.
    const hn::RebindToSigned<D> di;
    const auto alphaLane = alphaLanes(d);
    const auto pixelOfLane = hn::ShiftRight<2>(hn::Iota(di, 0));
    const V one = hn::Set(d, 1.0f);
    for (; done + lanes <= n; done += lanes) {
      const V gain = gains(done);
      for (std::size_t q = 0; q < 4; ++q) {
        const auto indices = hn::IndicesFromVec(d, hn::Add(pixelOfLane, hn::Set(di, std::int32_t(q * lanes / 4))));
        const V spread = hn::IfThenElse(alphaLane, one, hn::TableLookupLanes(gain, indices));
        float* at = p + 4 * done + q * lanes;
        hn::StoreU(hn::Mul(hn::LoadU(d, at), spread), d, at);
      }
    }
  }
#else
  done = forEachVector(p, n, [&](D, Pixels& px, std::size_t i) {
    const V gain = gains(i);
    px.r = hn::Mul(px.r, gain);
    px.g = hn::Mul(px.g, gain);
    px.b = hn::Mul(px.b, gain);
  });
#endif
  vignetteRowScalar(p + 4 * done, n - done, x + std::int64_t(done), y, g, intensity, power, pieces);
}

// Blends: `b` (background, written) and `s` (foreground), premultiplied.
// Pixels stay interleaved, four lanes each: each pixel's alphas are spread over its own
// lanes within the 128-bit block, and the colour's formula, worked out on every lane, is
// kept on the colour lanes. The arithmetic per channel is the same as one channel per
// vector; the blends are light enough that separating the channels and joining them
// again would cost more than the formula itself.
template <class Colour>
std::size_t BlendVectors(float* b, const float* s, std::size_t n, Colour colour) {
  const D d;
  const std::size_t lanes = hn::Lanes(d);
  std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
  if (lanes % 4 == 0) {
    const auto alphaLane = alphaLanes(d);
    const V one = hn::Set(d, 1.0f);
    for (; i + lanes / 4 <= n; i += lanes / 4) {
      const V cb = hn::LoadU(d, b + 4 * i), cs = hn::LoadU(d, s + 4 * i);
      const V ab = hn::Broadcast<3>(cb), as = hn::Broadcast<3>(cs);
      const V keepS = hn::Sub(one, ab), keepB = hn::Sub(one, as);
      const V mixed = colour(d, cs, cb, as, ab, keepS, keepB);
      hn::StoreU(hn::IfThenElse(alphaLane, hn::MulAdd(ab, keepB, as), mixed), d, b + 4 * i);
    }
    return i;
  }
#endif
  for (; i + lanes <= n; i += lanes) {
    Pixels bg, fg;
    hn::LoadInterleaved4(d, b + 4 * i, bg.r, bg.g, bg.b, bg.a);
    hn::LoadInterleaved4(d, s + 4 * i, fg.r, fg.g, fg.b, fg.a);
    const V one = hn::Set(d, 1.0f);
    const V keepS = hn::Sub(one, bg.a), keepB = hn::Sub(one, fg.a);
    const auto mix = [&](V cs, V cb) { return colour(d, cs, cb, fg.a, bg.a, keepS, keepB); };
    bg.r = mix(fg.r, bg.r);
    bg.g = mix(fg.g, bg.g);
    bg.b = mix(fg.b, bg.b);
    bg.a = hn::MulAdd(bg.a, keepB, fg.a);
    hn::StoreInterleaved4(bg.r, bg.g, bg.b, bg.a, d, b + 4 * i);
  }
  return i;
}

void ScreenRow(float* b, const float* s, std::size_t n) {
  const std::size_t done = BlendVectors(b, s, n, [](D, V cs, V cb, V, V, V, V) { return hn::NegMulAdd(cs, cb, hn::Add(cs, cb)); });
  screenRowScalar(b + 4 * done, s + 4 * done, n - done);
}

void MultiplyRow(float* b, const float* s, std::size_t n) {
  const std::size_t done = BlendVectors(b, s, n, [](D, V cs, V cb, V, V, V keepS, V keepB) {
    return hn::MulAdd(cs, cb, hn::MulAdd(cs, keepS, hn::Mul(cb, keepB)));
  });
  multiplyRowScalar(b + 4 * done, s + 4 * done, n - done);
}

void DarkenRow(float* b, const float* s, std::size_t n) {
  const std::size_t done = BlendVectors(b, s, n, [](D, V cs, V cb, V as, V ab, V keepS, V keepB) {
    return hn::Add(hn::Min(hn::Mul(cs, ab), hn::Mul(cb, as)), hn::MulAdd(cs, keepS, hn::Mul(cb, keepB)));
  });
  darkenRowScalar(b + 4 * done, s + 4 * done, n - done);
}

void OverlayRow(float* b, const float* s, std::size_t n) {
  const std::size_t done = BlendVectors(b, s, n, [](D d, V cs, V cb, V as, V ab, V keepS, V keepB) {
    const V two = hn::Set(d, 2.0f);
    const V multiply = hn::Mul(two, hn::Mul(cs, cb));
    const V screen = hn::NegMulAdd(two, hn::Mul(hn::Sub(ab, cb), hn::Sub(as, cs)), hn::Mul(as, ab));
    const V mixed = hn::IfThenElse(hn::Le(hn::Mul(two, cb), ab), multiply, screen);
    return hn::Add(mixed, hn::MulAdd(cs, keepS, hn::Mul(cb, keepB)));
  });
  overlayRowScalar(b + 4 * done, s + 4 * done, n - done);
}

void SourceOverRow(float* b, const float* s, std::size_t n) {
  const std::size_t done = BlendVectors(b, s, n, [](D, V cs, V cb, V, V, V, V keepB) { return hn::MulAdd(cb, keepB, cs); });
  sourceOverRowScalar(b + 4 * done, s + 4 * done, n - done);
}

}  // namespace img::filters::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace img::filters {
HWY_EXPORT(ColorControlsRow);
HWY_EXPORT(ColorMatrixRow);
HWY_EXPORT(AlphaScaleRow);
HWY_EXPORT(Matrix3Row);
HWY_EXPORT(ToneCurveRow);
HWY_EXPORT(TransferCurveRow);
HWY_EXPORT(ClampToAlphaRow);
HWY_EXPORT(PerceptualCurveRow);
HWY_EXPORT(LuminanceGainRow);
HWY_EXPORT(VignetteRow);
HWY_EXPORT(ScreenRow);
HWY_EXPORT(MultiplyRow);
HWY_EXPORT(DarkenRow);
HWY_EXPORT(OverlayRow);
HWY_EXPORT(SourceOverRow);

void colorControlsRow(float* p, std::size_t n, float s, float b, float k) {
  HWY_DYNAMIC_DISPATCH(ColorControlsRow)(p, n, s, b, k);
}
void colorMatrixRow(float* p, std::size_t n, const float m[20]) { HWY_DYNAMIC_DISPATCH(ColorMatrixRow)(p, n, m); }
void alphaScaleRow(float* p, std::size_t n, float s) { HWY_DYNAMIC_DISPATCH(AlphaScaleRow)(p, n, s); }
void matrix3Row(float* p, std::size_t n, const float m[9]) { HWY_DYNAMIC_DISPATCH(Matrix3Row)(p, n, m); }
void toneCurveRow(float* p, std::size_t n, const SplineSegments& spline) { HWY_DYNAMIC_DISPATCH(ToneCurveRow)(p, n, spline); }
void transferCurveRow(float* p, std::size_t n, const float* table, int steps, TransferCurve exact) {
  HWY_DYNAMIC_DISPATCH(TransferCurveRow)(p, n, table, steps, exact);
}
void clampToAlphaRow(float* p, std::size_t n) { HWY_DYNAMIC_DISPATCH(ClampToAlphaRow)(p, n); }
void perceptualCurveRow(float* p, std::size_t n, const CubicPieces& curve) {
  HWY_DYNAMIC_DISPATCH(PerceptualCurveRow)(p, n, curve);
}
void luminanceGainRow(float* p, std::size_t n, const float* table, int steps, float below) {
  HWY_DYNAMIC_DISPATCH(LuminanceGainRow)(p, n, table, steps, below);
}
void vignetteRow(float* p, std::size_t n, std::int64_t x, std::int64_t y, const VignetteGeometry& g, float intensity,
                 float power, const CubicPieces* pieces) {
  HWY_DYNAMIC_DISPATCH(VignetteRow)(p, n, x, y, g, intensity, power, pieces);
}
void screenRow(float* b, const float* s, std::size_t n) { HWY_DYNAMIC_DISPATCH(ScreenRow)(b, s, n); }
void multiplyRow(float* b, const float* s, std::size_t n) { HWY_DYNAMIC_DISPATCH(MultiplyRow)(b, s, n); }
void darkenRow(float* b, const float* s, std::size_t n) { HWY_DYNAMIC_DISPATCH(DarkenRow)(b, s, n); }
void overlayRow(float* b, const float* s, std::size_t n) { HWY_DYNAMIC_DISPATCH(OverlayRow)(b, s, n); }
void sourceOverRow(float* b, const float* s, std::size_t n) { HWY_DYNAMIC_DISPATCH(SourceOverRow)(b, s, n); }

}  // namespace img::filters
#endif
