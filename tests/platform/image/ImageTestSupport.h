#pragma once
// Small images made from functions, and reading rendered pixels by engine coordinates.
#include <array>
#include <cstdint>
#include <functional>

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include "platform/image/Bitmap.h"
#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "platform/image/Image.h"

namespace image_test {

using RGBA = std::array<float, 4>;

// Runs `check` once on every SIMD target this machine runs (for kernels whose lanes move
// differently at each vector width), then gives the dispatcher its own choice back.
inline void onEveryTarget(const std::function<void()>& check) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    SCOPED_TRACE(hwy::TargetName(target));
    check();
  }
  hwy::SetSupportedTargetsForTest(0);
}

// A float bitmap whose pixel (x, y) — y counted from the bottom — is fn(x, y),
// premultiplied as given.
inline img::Bitmap floatBitmap(int w, int h, const std::function<RGBA(int, int)>& fn,
                               img::ColorSpace space = img::ColorSpace::LinearSRGB) {
  img::Bitmap b = img::Bitmap::make(w, h, img::PixelFormat::RGBAf, space);
  for (int y = 0; y < h; ++y) {
    float* row = reinterpret_cast<float*>(b.row(h - 1 - y));
    for (int x = 0; x < w; ++x) {
      const RGBA p = fn(x, y);
      std::copy(p.begin(), p.end(), row + 4 * x);
    }
  }
  return b;
}

inline img::Image floatImage(int w, int h, const std::function<RGBA(int, int)>& fn) {
  return img::Image::fromBitmap(floatBitmap(w, h, fn));
}

inline img::Image flat(int w, int h, RGBA p) {
  return floatImage(w, h, [p](int, int) { return p; });
}

// Renders `rect` in float without colour conversion (device RGB, float output).
inline img::Bitmap renderFloat(const img::Image& image, const img::Rect& rect) {
  const img::Context context({img::WorkingSpace::DeviceRGB, img::WorkingFormat::RGBAf, img::ColorSpace::LinearSRGB});
  return context.render(image, rect, img::PixelFormat::RGBAf).value();
}

// The rendered pixel at (x, y) of the rectangle, y from its bottom. Values come back
// unpremultiplied-then-premultiplied by the float encoder, i.e. as premultiplied floats.
inline RGBA at(const img::Bitmap& b, int x, int y) {
  const float* p = reinterpret_cast<const float*>(b.row(b.height() - 1 - y)) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// One pixel of `image` at grid position (x, y).
inline RGBA pixel(const img::Image& image, int x, int y) { return at(renderFloat(image, {double(x), double(y), 1, 1}), 0, 0); }

// A filter made by name with inputs set, failing the test on a misspelt name.
inline std::shared_ptr<img::Filter> filter(const char* name, const img::Image& input,
                                           std::initializer_list<std::pair<const char*, img::Value>> values = {}) {
  auto f = img::Filter::make(name);
  if (!f) throw std::runtime_error(std::string("no filter ") + name);
  if (input) f->setValue("inputImage", input);
  for (const auto& [key, value] : values) f->setValue(key, value);
  return f;
}

}  // namespace image_test
