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

}  // namespace img::filters
