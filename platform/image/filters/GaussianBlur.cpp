#include "platform/image/filters/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/SimpleFilter.h"
#include "platform/image/filters/WeightedRows.h"

namespace img::filters {

int gaussianReach(double sigma) { return int(std::ceil(3 * sigma)); }

std::vector<float> gaussianTaps(double sigma) {
  const int r = gaussianReach(sigma);
  std::vector<double> w(2 * r + 1);
  double sum = 0;
  for (int k = -r; k <= r; ++k) sum += w[k + r] = std::exp(-double(k * k) / (2 * sigma * sigma));
  std::vector<float> taps(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) taps[i] = float(w[i] / sum);
  return taps;
}

RecursiveGaussian::RecursiveGaussian(double sigma) {
  // Deriche (1993): h(k) = [a0·cos(w0·k/σ) + a1·sin(w0·k/σ)]·e^(-b0·k/σ)
  //                      + [c0·cos(w1·k/σ) + c1·sin(w1·k/σ)]·e^(-b1·k/σ)
  const double a0 = 1.680, a1 = 3.735, b0 = 1.783, b1 = 1.723, c0 = -0.6803, c1 = -0.2598, w0 = 0.6318,
               w1 = 1.997;
  const double cw0 = std::cos(w0 / sigma), sw0 = std::sin(w0 / sigma), cw1 = std::cos(w1 / sigma),
               sw1 = std::sin(w1 / sigma);
  const double e0 = std::exp(-b0 / sigma), e1 = std::exp(-b1 / sigma);
  n[0] = a0 + c0;
  n[1] = e1 * (c1 * sw1 - (c0 + 2 * a0) * cw1) + e0 * (a1 * sw0 - (2 * c0 + a0) * cw0);
  n[2] = 2 * e0 * e1 * ((a0 + c0) * cw1 * cw0 - a1 * cw1 * sw0 - c1 * cw0 * sw1) + c0 * e0 * e0 + a0 * e1 * e1;
  n[3] = e1 * e0 * e0 * (c1 * sw1 - c0 * cw1) + e0 * e1 * e1 * (a1 * sw0 - a0 * cw0);
  d[0] = 1;
  d[1] = -2 * e1 * cw1 - 2 * e0 * cw0;
  d[2] = 4 * cw1 * cw0 * e0 * e1 + e1 * e1 + e0 * e0;
  d[3] = -2 * cw0 * e0 * e1 * e1 - 2 * cw1 * e1 * e0 * e0;
  d[4] = e0 * e0 * e1 * e1;
  m[0] = 0;
  for (int i = 1; i <= 3; ++i) m[i] = n[i] - d[i] * n[0];
  m[4] = -d[4] * n[0];
  const double dsum = d[0] + d[1] + d[2] + d[3] + d[4];
  const double gain = (n[0] + n[1] + n[2] + n[3] + m[1] + m[2] + m[3] + m[4]) / dsum;
  for (double& v : n) v /= gain;
  for (double& v : m) v /= gain;
  causalGain = (n[0] + n[1] + n[2] + n[3]) / dsum;
  anticausalGain = (m[1] + m[2] + m[3] + m[4]) / dsum;
}

void convolveLine(const float* in, float* out, std::size_t count, std::size_t step, const float* taps, int reach) {
  for (std::size_t i = 0; i < count; ++i) out[i] = 0;
  for (int k = -reach; k <= reach; ++k) {
    const float w = taps[k + reach];
    const float* src = in + std::ptrdiff_t(k) * std::ptrdiff_t(step);
    for (std::size_t i = 0; i < count; ++i) out[i] += w * src[i];
  }
}

namespace {

using engine::Buffer;

// Direct convolution of out.region(): rows first into a scratch buffer taller by the
// reach, then columns.
void convolve(const Buffer& in, Buffer& out, const std::vector<float>& taps, int r) {
  const IRect& region = out.region();
  const std::size_t floats = std::size_t(region.width) * 4;
  Buffer rows({region.x, region.y - r, region.width, region.height + 2 * r});
  for (std::int64_t y = rows.region().y; y < rows.region().maxY(); ++y)
    convolveLineFast(in.at(region.x, y), rows.row(y), floats, 4, taps.data(), r);
  for (std::int64_t y = region.y; y < region.maxY(); ++y)
    convolveLineFast(rows.row(y), out.row(y), floats, rows.stride(), taps.data(), r);
}

// A recursive pass along `count` samples of 4 floats, `step` floats apart: the causal
// and anti-causal responses added. Beyond the ends the line is taken to continue with
// its edge values, so both recursions start from their steady state.
template <class T>
void recursiveLineOf(float* data, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                     std::vector<T>& causal) {
  causal.resize(count * 4);
  const T n0 = T(g.n[0]), n1 = T(g.n[1]), n2 = T(g.n[2]), n3 = T(g.n[3]);
  const T m1 = T(g.m[1]), m2 = T(g.m[2]), m3 = T(g.m[3]), m4 = T(g.m[4]);
  const T d1 = T(g.d[1]), d2 = T(g.d[2]), d3 = T(g.d[3]), d4 = T(g.d[4]);
  for (int c = 0; c < 4; ++c) {
    const T first = data[c];
    T x1 = first, x2 = first, x3 = first;
    T y1 = first * T(g.causalGain), y2 = y1, y3 = y1, y4 = y1;
    for (std::size_t i = 0; i < count; ++i) {
      const T x0 = data[i * step + c];
      const T y = n0 * x0 + n1 * x1 + n2 * x2 + n3 * x3 - d1 * y1 - d2 * y2 - d3 * y3 - d4 * y4;
      causal[i * 4 + c] = y;
      x3 = x2, x2 = x1, x1 = x0;
      y4 = y3, y3 = y2, y2 = y1, y1 = y;
    }
    const T last = data[(count - 1) * step + c];
    x1 = last, x2 = last, x3 = last;
    T x4 = last;
    y1 = last * T(g.anticausalGain), y2 = y1, y3 = y1, y4 = y1;
    for (std::size_t i = count; i-- > 0;) {
      const T y = m1 * x1 + m2 * x2 + m3 * x3 + m4 * x4 - d1 * y1 - d2 * y2 - d3 * y3 - d4 * y4;
      const T x0 = data[i * step + c];
      data[i * step + c] = float(causal[i * 4 + c] + y);
      x4 = x3, x3 = x2, x2 = x1, x1 = x0;
      y4 = y3, y3 = y2, y2 = y1, y1 = y;
    }
  }
}

}  // namespace

void recursiveLine(float* data, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                   std::vector<double>& scratch) {
  recursiveLineOf(data, count, step, g, scratch);
}

namespace {

// Recursive blur of a whole buffer in place: every row, then every column, in parallel.
void recursiveBlur(Buffer& buffer, double sigma) {
  const RecursiveGaussian g(sigma);
  const IRect& r = buffer.region();
  engine::forEachBand(r, 16, [&](const IRect& band) {
    // Double precision: the fourth-order recursion amplifies float rounding into
    // visible ripples on flat areas.
    std::vector<double> scratch;
    for (std::int64_t y = band.y; y < band.maxY(); ++y) recursiveRowFast(buffer.row(y), std::size_t(r.width), g, scratch);
  });
  // Columns four pixels at a time (one cache line per row), the rest one by one.
  const std::int64_t groups = r.width / 4;
  const IRect columnGroups{0, 0, 1, groups};
  engine::forEachBand(columnGroups, 4, [&](const IRect& band) {
    std::vector<double> scratch;
    for (std::int64_t k = band.y; k < band.maxY(); ++k)
      recursiveColumnsFast(buffer.at(r.x + 4 * k, r.y), std::size_t(r.height), buffer.stride(), g, scratch);
  });
  std::vector<double> scratch;
  for (std::int64_t x = r.x + 4 * groups; x < r.maxX(); ++x)
    recursiveLine(buffer.at(x, r.y), std::size_t(r.height), buffer.stride(), g, scratch);
}

}  // namespace

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The reduced pixels covering `r`: pixel (i, j) covers [i·f, (i + 1)·f) x [j·f, (j + 1)·f).
IRect reducedCover(const IRect& r, int f) {
  const std::int64_t x0 = floorDiv(r.x, f), y0 = floorDiv(r.y, f);
  return {x0, y0, floorDiv(r.maxX() - 1, f) + 1 - x0, floorDiv(r.maxY() - 1, f) + 1 - y0};
}

Rect reducedExtent(const Rect& e, int f) {
  if (e.isInfinite()) return e;
  const double x0 = std::floor(e.x / f), y0 = std::floor(e.y / f);
  return {x0, y0, std::ceil(e.maxX() / f) - x0, std::ceil(e.maxY() / f) - y0};
}

// The weights with which full-resolution pixels i·f + first + k make reduced pixel i: a
// tent twice the factor wide centred on the reduced pixel, i.e. two box averages in a
// row. A single box would let detail near the finest scale fold back into broad,
// visible swirls once the pixels are f apart; the tent damps it to its square.
struct ReductionTaps {
  int first = 0;
  std::vector<float> weights;
  double variance = 0;  // of the tent, in full-resolution pixels squared
};

ReductionTaps reductionTaps(int f) {
  ReductionTaps t;
  double sum = 0;
  std::vector<double> w;
  for (int k = -2 * f; k <= 2 * f; ++k) {
    const double d = k + 0.5 - 0.5 * f;  // pixel centre to the reduced pixel's centre
    const double v = 1 - std::fabs(d) / f;
    if (v <= 0) continue;
    if (w.empty()) t.first = k;
    w.push_back(v);
    sum += v;
    t.variance += v * d * d;
  }
  t.variance /= sum;
  for (double v : w) t.weights.push_back(float(v / sum));
  return t;
}

// The full-resolution pixels that make the reduced pixels of `r`.
IRect reductionSource(const IRect& r, int f, const ReductionTaps& t) {
  const std::int64_t taps = std::int64_t(t.weights.size());
  return {r.x * f + t.first, r.y * f + t.first, (r.width - 1) * f + taps, (r.height - 1) * f + taps};
}

// The reduced picture over reduced.region(), pulled a band at a time so that the input
// is never held whole at full resolution. Columns first: each reduced row is a weighted
// sum of whole full-resolution rows, taken in full-width vectors, which leaves the pass
// along the rows (a pixel at a time) only one row in f.
void reduceInto(const engine::Node& input, int f, const ReductionTaps& t, engine::Buffer& reduced,
                engine::Evaluator& ev) {
  const std::size_t taps = t.weights.size();
  engine::forEachBand(reduced.region(), 8, [&](const IRect& band) {
    const IRect source = reductionSource(band, f, t);
    const Buffer full = ev.read(input, source);
    Buffer down({source.x, band.y, source.width, band.height});
    std::vector<const float*> rows(taps);
    for (std::int64_t j = band.y; j < band.maxY(); ++j) {
      for (std::size_t k = 0; k < taps; ++k) rows[k] = full.row(j * f + t.first + std::int64_t(k));
      weightedRows(rows.data(), t.weights.data(), taps, down.row(j), std::size_t(source.width) * 4);
    }
    // Output i reads the taps from input pixel i · f on (the row starts at source.x).
    std::vector<TapRun> runs(std::size_t(band.width));
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = {std::ptrdiff_t(i) * f, taps, t.weights.data()};
    for (std::int64_t j = band.y; j < band.maxY(); ++j) tapsAcross(down.row(j), runs.data(), runs.size(), reduced.row(j));
  });
}

// Catmull-Rom weights of the four samples around a point a fraction t past the second.
std::array<float, 4> cubicWeights(float t) {
  const float t2 = t * t, t3 = t2 * t;
  return {0.5f * (-t3 + 2 * t2 - t), 0.5f * (3 * t3 - 5 * t2 + 2), 0.5f * (-3 * t3 + 4 * t2 + t), 0.5f * (t3 - t2)};
}

// Cubic (Catmull-Rom) enlargement of the reduced picture over out.region(): the
// full-resolution pixel centre x + 0.5 lies at (x + 0.5) / f on the reduced grid, whose
// pixel centres are at i + 0.5. Cubic rather than bilinear: on a curve as smooth as a wide
// Gaussian's its error is smaller by orders of magnitude, for a few more taps.
void enlargeInto(const Buffer& reduced, int f, Buffer& out) {
  const IRect& region = out.region();
  const IRect& small = reduced.region();
  const auto position = [f](std::int64_t x) { return (double(x) + 0.5) / f - 0.5; };
  // Across first, each reduced row once (about f output rows read each), then down, a
  // plain weighted sum of four rows.
  const std::int64_t firstRow = std::int64_t(std::floor(position(region.y))) - 1;
  const std::int64_t lastRow = std::int64_t(std::floor(position(region.maxY() - 1))) + 2;
  Buffer across({region.x, firstRow, region.width, lastRow - firstRow + 1});
  // Outputs f apart share their weights (their positions on the reduced grid differ by
  // whole pixels): one pass per phase.
  for (std::int64_t phase = 0; phase < f && phase < region.width; ++phase) {
    const double u = position(region.x + phase), i0 = std::floor(u);
    const std::array<float, 4> w = cubicWeights(float(u - i0));
    const std::int64_t first = std::int64_t(i0) - 1 - small.x;
    const std::size_t count = std::size_t((region.width - phase + f - 1) / f);
    for (std::int64_t j = firstRow; j <= lastRow; ++j)
      stridedTapsAcross(reduced.row(j) + first * 4, w.data(), 4, count, across.row(j) + phase * 4,
                        std::size_t(f));
  }
  const std::size_t floats = std::size_t(region.width) * 4;
  for (std::int64_t y = region.y; y < region.maxY(); ++y) {
    const double v = position(y), j0 = std::floor(v);
    const std::array<float, 4> w = cubicWeights(float(v - j0));
    const float* rows[4];
    for (int k = 0; k < 4; ++k) rows[k] = across.row(std::int64_t(j0) - 1 + k);
    weightedRows(rows, w.data(), 4, out.row(y), floats);
  }
}

engine::NodePtr reducedBlurNode(engine::NodePtr input, double sigma) {
  const int f = blurReduction(sigma);
  auto taps = std::make_shared<const ReductionTaps>(reductionTaps(f));
  // The tent already spreads the picture by its variance.
  const double reducedSigma = std::sqrt(sigma * sigma - taps->variance) / f;
  const int reach = gaussianReach(sigma), reducedReach = gaussianReach(reducedSigma);
  const Rect extent = input->extent().insetBy(-reach, -reach);
  auto reduced = std::make_shared<engine::FunctionNode>(
      reducedExtent(extent, f), std::vector<engine::NodePtr>{input},
      [f, taps, reducedReach](std::size_t, const IRect& region) {
        return reductionSource(region.outset(reducedReach, reducedReach), f, *taps);
      },
      [input, f, taps, reducedSigma, reducedReach](const IRect& region, engine::Evaluator& ev) {
        Buffer work(region.outset(reducedReach, reducedReach));
        reduceInto(*input, f, *taps, work, ev);
        recursiveBlur(work, reducedSigma);
        return work.view(region);
      });
  return std::make_shared<engine::FunctionNode>(
      extent, std::vector<engine::NodePtr>{reduced},
      [f](std::size_t, const IRect& region) { return reducedCover(region.outset(2 * f, 2 * f), f); },
      [reduced, f](Buffer& out, engine::Evaluator& ev) {
        const Buffer small = ev.read(*reduced, reducedCover(out.region().outset(2 * f, 2 * f), f));
        enlargeInto(small, f, out);
      });
}

}  // namespace

int blurReduction(double sigma) { return std::clamp(int(sigma / 4), 2, 8); }

engine::NodePtr fullResolutionBlurNode(engine::NodePtr input, double sigma) {
  if (!(sigma >= kMinBlurSigma)) return input;
  const int reach = gaussianReach(sigma);
  const Rect extent = input->extent().insetBy(-reach, -reach);
  const auto roi = [reach](std::size_t, const IRect& region) { return region.outset(reach, reach); };
  if (sigma <= kRecursiveBlurSigma) {
    auto taps = std::make_shared<const std::vector<float>>(gaussianTaps(sigma));
    return std::make_shared<engine::FunctionNode>(
        extent, std::vector<engine::NodePtr>{input}, roi, [input, taps, reach](Buffer& out, engine::Evaluator& ev) {
          const Buffer in = ev.read(*input, out.region().outset(reach, reach));
          convolve(in, out, *taps, reach);
        });
  }
  return std::make_shared<engine::FunctionNode>(
      extent, std::vector<engine::NodePtr>{input}, roi, [input, sigma, reach](const IRect& region, engine::Evaluator& ev) {
        Buffer work(region.outset(reach, reach));
        ev.pullParallel(*input, work);
        recursiveBlur(work, sigma);
        return work.view(region);
      });
}

engine::NodePtr gaussianBlurNode(engine::NodePtr input, double sigma) {
  if (sigma >= kReducedBlurSigma) return reducedBlurNode(std::move(input), sigma);
  return fullResolutionBlurNode(std::move(input), sigma);
}

std::shared_ptr<Filter> makeGaussianBlur() {
  return std::make_shared<SimpleFilter>("CIGaussianBlur",
                                        std::vector<InputSpec>{imageInput(), numberInput("inputRadius", 10)},
                                        [](const SimpleFilter& f) {
                                          const Image in = f.image("inputImage");
                                          if (!in) return f.failure("needs inputImage");
                                          return Image::fromNode(gaussianBlurNode(in.node(), f.number("inputRadius")));
                                        });
}

}  // namespace img::filters
