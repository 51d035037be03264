// The simple colour filters: CIColorControls, CIColorMatrix, CIColorInvert and the two
// sRGB tone curves. Each works on unpremultiplied working-space values.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/image/ColorSpace.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/PixelMath.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {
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
          colorControlsRow(p, n, s, b, k);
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
        std::array<float, 20> m{};
        const char* rows[4] = {"inputRVector", "inputGVector", "inputBVector", "inputAVector"};
        const Vector bias = f.vector("inputBiasVector");
        for (int r = 0; r < 4; ++r) {
          const Vector v = f.vector(rows[r]);
          for (int c = 0; c < 4; ++c) m[5 * r + c] = float(v[c]);
          m[5 * r + 4] = float(bias[r]);
        }
        if (scalesAlphaOnly(m.data())) {
          const float s = m[18];
          return applyPointOp(in, [s](float* p, std::size_t n, std::int64_t, std::int64_t) { alphaScaleRow(p, n, s); });
        }
        return applyPointOp(in, [m](float* p, std::size_t n, std::int64_t, std::int64_t) { colorMatrixRow(p, n, m.data()); });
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

// A transfer curve sampled densely over [0, 1] and interpolated linearly: the curves are
// smooth there, so the table stays within about 1e-6 of the exact values while saving a
// power function per channel; values outside [0, 1] use the exact curve.
class CurveTable {
 public:
  static constexpr int kSteps = 16384;
  explicit CurveTable(TransferCurve curve) : curve_(curve), values_(kSteps + 1) {
    for (int i = 0; i <= kSteps; ++i) values_[std::size_t(i)] = curve(float(double(i) / kSteps));
  }
  void applyToRow(float* p, std::size_t n) const { transferCurveRow(p, n, values_.data(), kSteps, curve_); }

 private:
  TransferCurve curve_;
  std::vector<float> values_;
};

std::shared_ptr<Filter> makeCurveFilter(const char* name, const CurveTable& curve) {
  return std::make_shared<SimpleFilter>(name, std::vector<InputSpec>{imageInput()}, [&curve](const SimpleFilter& f) {
    const Image in = f.image("inputImage");
    if (!in) return f.failure("needs inputImage");
    return applyPointOp(in, [&curve](float* p, std::size_t n, std::int64_t, std::int64_t) { curve.applyToRow(p, n); });
  });
}

const CurveTable& toLinearTable() {
  static const CurveTable table(srgbToLinear);
  return table;
}

const CurveTable& toSrgbTable() {
  static const CurveTable table(linearToSrgb);
  return table;
}

}  // namespace

std::shared_ptr<Filter> makeSRGBToneCurveToLinear() { return makeCurveFilter("CISRGBToneCurveToLinear", toLinearTable()); }
std::shared_ptr<Filter> makeLinearToSRGBToneCurve() { return makeCurveFilter("CILinearToSRGBToneCurve", toSrgbTable()); }

}  // namespace img::filters
