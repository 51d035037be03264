// The simple colour filters: CIColorControls, CIColorMatrix, CIColorInvert and the two
// sRGB tone curves. Each works on unpremultiplied working-space values.
#include <algorithm>

#include "platform/image/ColorSpace.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/PixelMath.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {
namespace {

// Rec. 709 luma in the form common on the platform.
constexpr float kLuma[3] = {0.2125f, 0.7154f, 0.0721f};

}  // namespace

// Saturation mixes with grey, then contrast pivots on 0.5, then brightness adds.
std::shared_ptr<Filter> makeColorControls() {
  return std::make_shared<SimpleFilter>(
      "CIColorControls",
      std::vector<InputSpec>{imageInput(), numberInput("inputSaturation", 1.0), numberInput("inputBrightness", 0.0),
                             numberInput("inputContrast", 1.0)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const float s = float(f.number("inputSaturation")), b = float(f.number("inputBrightness")),
                    k = float(f.number("inputContrast"));
        if (s == 1 && b == 0 && k == 1) return in;
        return applyPointOp(in, [s, b, k](float* p, std::size_t n, std::int64_t, std::int64_t) {
          for (std::size_t i = 0; i < n; ++i, p += 4) {
            const float a = unpremultiply(p);
            const float y = p[0] * kLuma[0] + p[1] * kLuma[1] + p[2] * kLuma[2];
            for (int c = 0; c < 3; ++c) p[c] = ((y + s * (p[c] - y)) - 0.5f) * k + 0.5f + b;
            premultiply(p, a);
          }
        });
      });
}

// r' = dot(s, R) + bias.r and so on for g, b, a, on the unpremultiplied pixel; alpha is
// clamped to [0, 1]. Only pixels inside the input's extent are defined.
std::shared_ptr<Filter> makeColorMatrix() {
  return std::make_shared<SimpleFilter>(
      "CIColorMatrix",
      std::vector<InputSpec>{imageInput(), vector4Input("inputRVector", 1, 0, 0, 0),
                             vector4Input("inputGVector", 0, 1, 0, 0), vector4Input("inputBVector", 0, 0, 1, 0),
                             vector4Input("inputAVector", 0, 0, 0, 1), vector4Input("inputBiasVector", 0, 0, 0, 0)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        float m[4][5];
        const char* rows[4] = {"inputRVector", "inputGVector", "inputBVector", "inputAVector"};
        const Vector bias = f.vector("inputBiasVector");
        for (int r = 0; r < 4; ++r) {
          const Vector v = f.vector(rows[r]);
          for (int c = 0; c < 4; ++c) m[r][c] = float(v[c]);
          m[r][4] = float(bias[r]);
        }
        return applyPointOp(in, [m](float* p, std::size_t n, std::int64_t, std::int64_t) {
          for (std::size_t i = 0; i < n; ++i, p += 4) {
            float s[4] = {p[0], p[1], p[2], p[3]};
            unpremultiply(s);
            float o[4];
            for (int r = 0; r < 4; ++r) o[r] = m[r][0] * s[0] + m[r][1] * s[1] + m[r][2] * s[2] + m[r][3] * s[3] + m[r][4];
            premultiply(o, std::clamp(o[3], 0.0f, 1.0f));
            std::copy(o, o + 4, p);
          }
        });
      });
}

// c -> 1 - c on unpremultiplied colour, that is c' -> a - c'.
std::shared_ptr<Filter> makeColorInvert() {
  return std::make_shared<SimpleFilter>("CIColorInvert", std::vector<InputSpec>{imageInput()},
                                        [](const SimpleFilter& f) {
                                          const Image in = f.image("inputImage");
                                          if (!in) return f.failure("needs inputImage");
                                          return applyPointOp(in, [](float* p, std::size_t n, std::int64_t, std::int64_t) {
                                            for (std::size_t i = 0; i < n; ++i, p += 4)
                                              for (int c = 0; c < 3; ++c) p[c] = p[3] - p[c];
                                          });
                                        });
}

namespace {

std::shared_ptr<Filter> makeCurveFilter(const char* name, float (*curve)(float)) {
  return std::make_shared<SimpleFilter>(name, std::vector<InputSpec>{imageInput()}, [curve](const SimpleFilter& f) {
    const Image in = f.image("inputImage");
    if (!in) return f.failure("needs inputImage");
    return applyPointOp(in, [curve](float* p, std::size_t n, std::int64_t, std::int64_t) {
      for (std::size_t i = 0; i < n; ++i, p += 4) {
        const float a = unpremultiply(p);
        for (int c = 0; c < 3; ++c) p[c] = curve(p[c]);
        premultiply(p, a);
      }
    });
  });
}

}  // namespace

std::shared_ptr<Filter> makeSRGBToneCurveToLinear() { return makeCurveFilter("CISRGBToneCurveToLinear", srgbToLinear); }
std::shared_ptr<Filter> makeLinearToSRGBToneCurve() { return makeCurveFilter("CILinearToSRGBToneCurve", linearToSrgb); }

}  // namespace img::filters
