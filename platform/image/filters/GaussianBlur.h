#pragma once
// CIGaussianBlur's meaning: a Gaussian with standard deviation sigma = inputRadius on
// premultiplied RGBA, transparent outside the input's extent, which grows by ceil(3σ)
// on every side. Below sigma 0.16 the input is returned.
//
// Small sigmas are a direct separable convolution computed tile by tile; large ones a
// recursive filter whose cost does not depend on sigma, computed once per render over
// the region it is needed for. The recursive filter is Deriche's fourth-order one: the
// third-order Young–van Vliet filter is simpler but strays by more than one 8-bit level
// from a true Gaussian on sharp edges.
#include <vector>

#include "platform/image/engine/Node.h"

namespace img::filters {

constexpr double kMinBlurSigma = 0.16;
// Above this sigma the recursive filter replaces the convolution.
constexpr double kRecursiveBlurSigma = 3.0;
// From this sigma on the blur is computed on the picture reduced by a whole factor (tent
// averages) and enlarged back by cubic interpolation: a Gaussian this wide is so smooth
// that the result stays as close to a true Gaussian as the recursive filter at full
// resolution is, while the work and the memory of the blurred picture fall by the square
// of the factor.
constexpr double kReducedBlurSigma = 8.0;
int blurReduction(double sigma);  // the factor, 2 to 8

// The normalised taps of the convolution, from -ceil(3σ) to +ceil(3σ).
std::vector<float> gaussianTaps(double sigma);
int gaussianReach(double sigma);  // ceil(3σ)

// Deriche's causal (n, d) and anti-causal (m, d) coefficients, normalised to unit gain.
struct RecursiveGaussian {
  double n[4], m[5], d[5];  // m[0] unused; d[0] = 1
  double causalGain, anticausalGain;  // responses to a constant 1
  explicit RecursiveGaussian(double sigma);
};

engine::NodePtr gaussianBlurNode(engine::NodePtr input, double sigma);
// The blur without reduction at any sigma: the reference of the reduced one.
engine::NodePtr fullResolutionBlurNode(engine::NodePtr input, double sigma);

// One row or column pass of the convolution: out[i] = sum_k taps[k] · in[i + (k - r)·step],
// over `count` floats; `in` must hold r·step floats before and after. The plain version
// is the reference of the SIMD one.
void convolveLine(const float* in, float* out, std::size_t count, std::size_t step, const float* taps, int reach);
void convolveLineFast(const float* in, float* out, std::size_t count, std::size_t step, const float* taps, int reach);

// The unsharp mask's combination of a line with its blur: out[i] = in[i] + k·(in[i] -
// blurred[i]) over `floats` floats; `out` may be `in` or `blurred`. The plain version is
// the reference of the SIMD one.
void unsharpLine(float* out, const float* in, const float* blurred, std::size_t floats, float k);
void unsharpLineFast(float* out, const float* in, const float* blurred, std::size_t floats, float k);

// The recursive filter along one row of `count` RGBA pixels, and down four neighbouring
// columns (16 floats) of `count` rows `step` floats apart, in place; SIMD, with the plain
// recursiveLine as reference.
void recursiveRowFast(float* row, std::size_t count, const RecursiveGaussian& g, std::vector<double>& scratch);
void recursiveColumnsFast(float* top, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                          std::vector<double>& scratch);
void recursiveLine(float* data, std::size_t count, std::size_t step, const RecursiveGaussian& g,
                   std::vector<double>& scratch);

}  // namespace img::filters
