#pragma once
// A weighted sum of rows: out[i] = sum over k of weights[k] · rows[k][i], for i below
// `count` floats. The vertical pass of a resampling filter whose taps change from one
// output row to the next (Lanczos scaling, the reduced blur's averaging and enlargement).
// SIMD, with the plain loop as its reference.
#include <cstddef>

namespace img::filters {

void weightedRows(const float* const* rows, const float* weights, std::size_t taps, float* out, std::size_t count);
void weightedRowsScalar(const float* const* rows, const float* weights, std::size_t taps, float* out,
                        std::size_t count);

// Resampling of RGBA pixels along a row, one output every `stride` pixels, all with the
// same taps: out[m · stride] = sum over k below `taps` of weights[k] · in[m + k], for m
// below `count` (pixels of four floats). An enlargement by a whole factor f has one such
// pass per phase, a vector of outputs at a time.
void stridedTapsAcross(const float* in, const float* weights, std::size_t taps, std::size_t count, float* out,
                       std::size_t stride);
void stridedTapsAcrossScalar(const float* in, const float* weights, std::size_t taps, std::size_t count, float* out,
                             std::size_t stride);

// Resampling of RGBA pixels along a row with taps of their own per output: output i is
// the sum over k below runs[i].count of runs[i].weights[k] · in[runs[i].first + k].
struct TapRun {
  std::ptrdiff_t first;
  std::size_t count;
  const float* weights;
};
void tapsAcross(const float* in, const TapRun* runs, std::size_t n, float* out);
void tapsAcrossScalar(const float* in, const TapRun* runs, std::size_t n, float* out);

}  // namespace img::filters
