#pragma once
// The "motionBlur" kernel of the vintage lens, per output row: the meaning in one scalar
// function per pixel, and a SIMD path (Highway, chosen at run time) that computes a
// group of neighbouring pixels at once. Neighbouring pixels sample neighbouring places,
// so the fast path reads each sample's taps from two vector loads of the rows involved
// and picks lanes with table look-ups; where the group's samples spread wider it
// gathers them, and groups that reach the edge of the source go to the scalar function.
#include <cstddef>
#include <cstdint>

namespace orvane::lens {

struct Parameters {
  float width, height;  // the picture's size; the centre is (width / 2, height / 2)
  float samples, falloff, blur;
};

// The source's red, green and blue planes (rows of `stride` floats) covering
// [x0, x0 + width) x [y0, y0 + height); zero beyond. Planes let the fast path read a
// run of one channel with vector loads.
struct Source {
  const float* planes[3];
  std::size_t stride;
  std::int64_t x0, y0, width, height;
};

// The pixel whose centre is (px, py).
void motionBlurPixel(const Source& src, float px, float py, const Parameters& k, float out[4]);
void motionBlurRowScalar(const Source& src, std::int64_t x, std::int64_t y, std::size_t n, const Parameters& k,
                         float* out);
void motionBlurRow(const Source& src, std::int64_t x, std::int64_t y, std::size_t n, const Parameters& k, float* out);

// Splits a row of n RGBA pixels into the three colour planes.
void splitRow(const float* rgba, std::size_t n, float* r, float* g, float* b);
void splitRowScalar(const float* rgba, std::size_t n, float* r, float* g, float* b);

}  // namespace orvane::lens
