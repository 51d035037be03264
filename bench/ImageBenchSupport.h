#pragma once
// Inputs for the engine benchmarks: deterministic pseudo-photographs and the preview
// chain the editor runs for every slider move.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/image/Filter.h"
#include "platform/image/Image.h"

namespace bench_support {

// Smooth gradients with some texture, like a photo, in float or 8-bit.
inline img::Bitmap photo(int w, int h, img::PixelFormat format) {
  img::Bitmap b = img::Bitmap::make(w, h, format, img::ColorSpace::SRGB);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float r = 0.5f + 0.4f * std::sin(x * 0.01f + y * 0.003f);
      const float g = float(x) / float(w);
      const float bl = 0.5f + 0.3f * std::cos(y * 0.02f) * std::sin(x * 0.05f);
      if (format == img::PixelFormat::RGBAf) {
        float* p = reinterpret_cast<float*>(b.row(y)) + 4 * x;
        p[0] = r, p[1] = g, p[2] = bl, p[3] = 1;
      } else {
        std::uint8_t* p = b.row(y) + 4 * x;
        p[0] = std::uint8_t(r * 255), p[1] = std::uint8_t(g * 255), p[2] = std::uint8_t(bl * 255), p[3] = 255;
      }
    }
  }
  return b;
}

// A film-like 64³ cube: a gentle S-curve and a warm shift.
inline img::Data filmCube(int n = 64) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t(n) * n * n * 16);
  float* cells = reinterpret_cast<float*>(bytes->data());
  const auto s = [](float v) { return v * v * (3 - 2 * v); };
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r) {
        float* c = cells + 4 * (r + n * (g + n * b));
        c[0] = std::min(1.0f, s(r / float(n - 1)) * 1.05f);
        c[1] = s(g / float(n - 1));
        c[2] = s(b / float(n - 1)) * 0.92f;
        c[3] = 1;
      }
  return bytes;
}

inline std::shared_ptr<img::Filter> make(const char* name, const img::Image& input,
                                         std::initializer_list<std::pair<const char*, img::Value>> values = {}) {
  auto f = img::Filter::make(name);
  f->setValue("inputImage", input);
  for (const auto& [k, v] : values) f->setValue(k, v);
  return f;
}

// The preview chain: tone curve, colour controls, temperature and tint, unsharp mask
// (radius 2), vignette, colour cube, a colour matrix feeding overlay and darken blends
// with a second image (the grain), and a screen blend (the date stamp).
inline img::Image previewChain(const img::Image& source, const img::Image& grain, const img::Data& cube) {
  img::Image i = make("CIToneCurve", source,
                      {{"inputPoint1", img::Vector{0.2, 0.3}}, {"inputPoint2", img::Vector{0.45, 0.6}},
                       {"inputPoint3", img::Vector{0.7, 0.85}}})
                     ->outputImage();
  i = make("CIColorControls", i, {{"inputContrast", 1.1}, {"inputSaturation", 1.2}})->outputImage();
  i = make("CITemperatureAndTint", i, {{"inputNeutral", img::Vector{7200, 5}}})->outputImage();
  i = make("CIUnsharpMask", i, {{"inputRadius", 2.0}, {"inputIntensity", 0.6}})->outputImage();
  i = make("CIVignette", i, {{"inputIntensity", 0.5}, {"inputRadius", 0.3}})->outputImage();
  i = make("CIColorCube", i, {{"inputCubeDimension", 64.0}, {"inputCubeData", cube}})->outputImage();
  const img::Image g = make("CIColorMatrix", grain, {{"inputAVector", img::Vector{0, 0, 0, 0.4}}})->outputImage();
  const img::Image overlaid = make("CIOverlayBlendMode", g, {{"inputBackgroundImage", i}})->outputImage();
  i = make("CIDarkenBlendMode", g, {{"inputBackgroundImage", overlaid}})->outputImage();
  return make("CIScreenBlendMode", grain.cropped({0, 0, 300, 80}), {{"inputBackgroundImage", i}})->outputImage();
}

}  // namespace bench_support
