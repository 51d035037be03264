#pragma once
// Colour spaces of bitmaps and of the engine's working values, with the exact sRGB
// transfer curves (IEC 61966-2-1), extended to all reals by reflection through 0.
#include <cmath>

namespace img {

// What the numbers of a bitmap mean.
enum class ColorSpace {
  SRGB,        // sRGB-encoded values
  LinearSRGB,  // sRGB primaries, linear light
};

// The space filters compute in. DeviceRGB is no colour management at all: the encoded
// values of the inputs go through the filters unchanged.
enum class WorkingSpace { DeviceRGB, LinearSRGB };

// The precision of intermediate results.
enum class WorkingFormat { RGBA8, RGBAh, RGBAf };

inline float srgbToLinear(float v) {
  const float a = std::fabs(v);
  const float l = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
  return std::copysign(l, v);
}

inline float linearToSrgb(float l) {
  const float a = std::fabs(l);
  const float v = a <= 0.0031308f ? 12.92f * a : 1.055f * std::pow(a, 1.0f / 2.4f) - 0.055f;
  return std::copysign(v, l);
}

}  // namespace img
