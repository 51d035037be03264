#pragma once
// Per-pixel kernels of the colour and blend filters, on rows of premultiplied RGBA.
// Each has a SIMD fast path and a plain reference (…Scalar) that tests compare it with;
// the meaning of each lives with its filter and in these references.
#include <cstddef>
#include <cstdint>

#include "platform/image/filters/CubicPieces.h"

namespace img::filters {

// CIColorControls: saturation s, brightness b, contrast k, on unpremultiplied colour.
void colorControlsRow(float* p, std::size_t n, float s, float b, float k);
void colorControlsRowScalar(float* p, std::size_t n, float s, float b, float k);

// CIColorMatrix: m holds the R, G, B, A rows (4 weights and the bias each).
void colorMatrixRow(float* p, std::size_t n, const float m[20]);
void colorMatrixRowScalar(float* p, std::size_t n, const float m[20]);

// CIColorMatrix that only scales alpha by s in [0, 1] (the R, G and B rows the identity,
// no bias): unpremultiplied colour stays, and alpha (within [0, 1]) needs no clamping, so
// each premultiplied pixel scales as a whole.
// Pixels without positive alpha become 0, as colorMatrixRow makes them.
bool scalesAlphaOnly(const float m[20]);
void alphaScaleRow(float* p, std::size_t n, float s);

// A 3x3 matrix on premultiplied colour (CITemperatureAndTint).
void matrix3Row(float* p, std::size_t n, const float m[9]);
void matrix3RowScalar(float* p, std::size_t n, const float m[9]);

// A cubic spline of up to four segments: on segment i (from start[i] on),
// S(v) = a + b·t + c·t² + d·t³ with t = v - start[i]; v is held within [lo, hi].
struct SplineSegments {
  int count = 1;
  float start[4] = {0, 0, 0, 0};
  float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
  float lo = 0, hi = 1;
};

// CIToneCurve without extrapolation: each colour channel c (unpremultiplied, clamped to
// [0, 1]) becomes S(sqrt(c))·|S(sqrt(c))|.
void toneCurveRow(float* p, std::size_t n, const SplineSegments& spline);
void toneCurveRowScalar(float* p, std::size_t n, const SplineSegments& spline);

// CIVignette: colour scaled by 1 - intensity · D(min(d², 1)), with D(u) = u^power, read
// from `pieces` where the filter gives them (for powers at which the pieces are close to
// the power, see Vignette.cpp); the row starts at pixel centre (x + 0.5, y + 0.5).
struct VignetteGeometry {
  double cx, cy, invHalfDiagonal;
};
void vignetteRow(float* p, std::size_t n, std::int64_t x, std::int64_t y, const VignetteGeometry& g, float intensity,
                 float power, const CubicPieces* pieces);
void vignetteRowScalar(float* p, std::size_t n, std::int64_t x, std::int64_t y, const VignetteGeometry& g,
                       float intensity, float power, const CubicPieces* pieces);

// A transfer curve (sRGB to linear and back) on unpremultiplied colour: within [0, 1] by
// linear interpolation in table[steps + 1], outside it (and for NaN) by `exact`.
using TransferCurve = float (*)(float);
void transferCurveRow(float* p, std::size_t n, const float* table, int steps, TransferCurve exact);
void transferCurveRowScalar(float* p, std::size_t n, const float* table, int steps, TransferCurve exact);

// Premultiplied colour clamped to [0, alpha] (unpremultiplied colour to [0, 1]); colour
// of pixels without positive alpha becomes 0, alpha stays as it is.
void clampToAlphaRow(float* p, std::size_t n);
void clampToAlphaRowScalar(float* p, std::size_t n);

// A curve on unpremultiplied colour c clamped to [0, 1], given as cubic pieces over
// sqrt(c) in [0, 1].
void perceptualCurveRow(float* p, std::size_t n, const CubicPieces& curve);
void perceptualCurveRowScalar(float* p, std::size_t n, const CubicPieces& curve);

// CIHighlightShadowAdjust with radius 0: each pixel's colour scaled by the gain for its
// own perceptual luminance sqrt(Y709) of the unpremultiplied colour, the gain tabulated
// over [0, 1] (table[steps + 1]) and `below` for luminance under 1e-6; transparent pixels
// stay as they are.
void luminanceGainRow(float* p, std::size_t n, const float* table, int steps, float below);
void luminanceGainRowScalar(float* p, std::size_t n, const float* table, int steps, float below);

}  // namespace img::filters
