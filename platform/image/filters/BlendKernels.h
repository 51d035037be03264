#pragma once
// Blend and compositing formulas on premultiplied values (the W3C compositing rules):
// the foreground `s` lies over the background `b`; results are written into `b`.
#include <cstddef>

namespace img::filters {

// SIMD paths (ColorKernelsFast.cpp).
void sourceOverRow(float* b, const float* s, std::size_t n);
void multiplyRow(float* b, const float* s, std::size_t n);
void screenRow(float* b, const float* s, std::size_t n);
void darkenRow(float* b, const float* s, std::size_t n);
void overlayRow(float* b, const float* s, std::size_t n);

// Their plain references: the formulas.
void sourceOverRowScalar(float* b, const float* s, std::size_t n);
void multiplyRowScalar(float* b, const float* s, std::size_t n);
void screenRowScalar(float* b, const float* s, std::size_t n);
void darkenRowScalar(float* b, const float* s, std::size_t n);
void overlayRowScalar(float* b, const float* s, std::size_t n);

}  // namespace img::filters
