/*
 * Converts rows of premultiplied pixels to working floats and back. Only the pairing of an sRGB
 * bitmap with a linear working space applies a transfer curve; other pairings keep the colour
 * numbers, and their 8-bit rows go to the device-row routines. The curve is defined on straight
 * colour, so both directions divide by alpha, convert and multiply again, using lookup tables
 * where the 8-bit paths allow.
 */
#include "platform/image/engine/PixelConversion.h"

#include "platform/image/engine/PixelConversionFast.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace img::engine {
namespace {

// Built on the first call and shared from then on; C++ makes the initialisation of a local static
// thread-safe.
const std::array<float, 256>& srgb8ToLinear() {
  static const auto table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = srgbToLinear(i / 255.0f);
    return t;
  }();
  return table;
}

// Linear [0, 1] -> sRGB-encoded [0, 1], sampled finely enough that the 8-bit result
// matches the exact curve (the table steps are far below half an 8-bit code).
constexpr int kEncodeSteps = 65535;
const std::vector<float>& linearToSrgbTable() {
  static const auto table = [] {
    std::vector<float> t(kEncodeSteps + 1);
    for (int i = 0; i <= kEncodeSteps; ++i) t[i] = linearToSrgb(static_cast<float>(i) / kEncodeSteps);
    return t;
  }();
  return table;
}

// Interpolates between neighbouring table entries: 0.5 scales to 32767.5, halfway between entries
// 32767 and 32768. The early return at the top keeps t[i + 1] inside the table.
float encodeUnit(float linear) {
  const float v = std::clamp(linear, 0.0f, 1.0f) * kEncodeSteps;
  const int i = static_cast<int>(v);
  if (i >= kEncodeSteps) return 1.0f;
  const auto& t = linearToSrgbTable();
  return t[i] + (t[i + 1] - t[i]) * (v - static_cast<float>(i));
}

bool decodes(ColorSpace space, WorkingSpace working) {
  return working == WorkingSpace::LinearSRGB && space == ColorSpace::SRGB;
}

// v is already in [0, 1]; adding a half and truncating rounds to nearest.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); }

}  // namespace

void decodeRow(const std::uint8_t* src, PixelFormat format, ColorSpace space, WorkingSpace working, float* dst,
               std::size_t n) {
  const bool decode = decodes(space, working);
  if (format == PixelFormat::RGBAf) {
    std::memcpy(dst, src, n * 16);
    if (!decode) return;
    for (std::size_t i = 0; i < n; ++i) {
      float* p = dst + 4 * i;
      const float a = p[3];
      // Without coverage there is no straight colour to recover, and dividing would give
      // infinities or NaN.
      if (a <= 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      // A stored 0.25 at alpha 0.5 is straight 0.5, decodes to about 0.214 and is stored as about
      // 0.107.
      for (int c = 0; c < 3; ++c) p[c] = srgbToLinear(p[c] / a) * a;
    }
    return;
  }
  const bool bgra = format == PixelFormat::BGRA8;
  if (!decode) {
    decodeDeviceRow8(src, n, bgra, dst);
    return;
  }
  const auto& lut = srgb8ToLinear();
  constexpr float k = 1.0f / 255.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* s = src + 4 * i;
    float* p = dst + 4 * i;
    const std::uint8_t r = bgra ? s[2] : s[0], g = s[1], b = bgra ? s[0] : s[2], a = s[3];
    if (!decode) {
      p[0] = r * k;
      p[1] = g * k;
      p[2] = b * k;
      p[3] = a * k;
    } else if (a == 255) {
      // Opaque pixels need no division, so their bytes index the table directly.
      p[0] = lut[r];
      p[1] = lut[g];
      p[2] = lut[b];
      p[3] = 1.0f;
    } else if (a == 0) {
      p[0] = p[1] = p[2] = p[3] = 0;
    } else {
      const float alpha = a * k;
      // Colour and alpha are both on the 0 to 255 scale, so their ratio is already straight
      // colour: 64 / 128 is 0.5.
      p[0] = srgbToLinear(static_cast<float>(r) / a) * alpha;
      p[1] = srgbToLinear(static_cast<float>(g) / a) * alpha;
      p[2] = srgbToLinear(static_cast<float>(b) / a) * alpha;
      p[3] = alpha;
    }
  }
}

void encodeRow(const float* src, std::size_t n, WorkingSpace working, PixelFormat format, ColorSpace space,
               std::uint8_t* dst) {
  const bool encode = working == WorkingSpace::LinearSRGB && space == ColorSpace::SRGB;
  if (format == PixelFormat::RGBAf) {
    float* out = reinterpret_cast<float*>(dst);
    for (std::size_t i = 0; i < n; ++i) {
      const float* p = src + 4 * i;
      float* o = out + 4 * i;
      // Copying also spares these pixels the rounding of a division and a multiplication.
      if (!encode && p[3] > 0 && p[3] <= 1) {  // the common case: nothing to change
        std::memcpy(o, p, 16);
        continue;
      }
      // Colour is divided by the stored alpha but multiplied by the clamped one, so alpha 2 with
      // colour 1 becomes alpha 1 with colour 0.5.
      const float a = std::clamp(p[3], 0.0f, 1.0f);
      o[3] = a;
      for (int c = 0; c < 3; ++c) {
        if (a <= 0)
          o[c] = 0;
        else if (encode)
          o[c] = linearToSrgb(p[c] / p[3]) * a;  // float bitmaps keep values outside [0, 1]
        else
          o[c] = p[c] / p[3] * a;
      }
    }
    return;
  }
  if (!encode) {
    encodeDeviceRow8(src, n, format == PixelFormat::BGRA8, dst);
    return;
  }
  const int ri = format == PixelFormat::BGRA8 ? 2 : 0, bi = 2 - ri;
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = src + 4 * i;
    std::uint8_t* o = dst + 4 * i;
    const float a = std::clamp(p[3], 0.0f, 1.0f);
    float rgb[3];
    if (a > 0) {
      const float inv = 1.0f / p[3];
      for (int c = 0; c < 3; ++c) {
        // For colour 0.2 at alpha 0.5, u is 0.4, which encodes to about 0.665; times alpha that is
        // 0.333, or byte 85. Colour therefore never exceeds alpha, and toByte gets the [0, 1]
        // range it needs.
        const float u = p[c] * inv;
        rgb[c] = (encode ? encodeUnit(u) : std::clamp(u, 0.0f, 1.0f)) * a;
      }
    } else {
      rgb[0] = rgb[1] = rgb[2] = 0;
    }
    o[ri] = toByte(rgb[0]);
    o[1] = toByte(rgb[1]);
    o[bi] = toByte(rgb[2]);
    o[3] = toByte(a);
  }
}

}  // namespace img::engine
