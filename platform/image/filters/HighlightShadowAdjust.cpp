// CIHighlightShadowAdjust: lifts shadows and recovers highlights while keeping detail.
// A luminance mask M (the pixel's own perceptual luminance for radius 0, else blurred
// with sigma = radius) picks a tone map T; each pixel is scaled by the gain (T(M)/M)²:
//   S+(m; s) = clamp(m^(1/(1+s)) - 0.76·m^(2/(1+s)) - m, 0, 1)            (s >= 0)
//   H(m; h)  = clamp(1 - [(1-m)^(1/(2-h)) - 0.8·(1-m)^(2/(2-h))] - m, -1, 0)
//   T(m)     = m + S+(m; s) + H(m; h), and for s < 0 the inverse of T for |s|.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/ColorKernels.h"
#include "platform/image/filters/GaussianBlur.h"
#include "platform/image/filters/PointFilter.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {
namespace {

constexpr float kLuma709[3] = {0.2126f, 0.7152f, 0.0722f};
constexpr int kSteps = 4096;
constexpr double kMaxGain = 64;

double shadowLift(double m, double s) {
  return std::clamp(std::pow(m, 1 / (1 + s)) - 0.76 * std::pow(m, 2 / (1 + s)) - m, 0.0, 1.0);
}

double highlightCut(double m, double h) {
  const double q = 1 - m;
  return std::clamp(1 - (std::pow(q, 1 / (2 - h)) - 0.8 * std::pow(q, 2 / (2 - h))) - m, -1.0, 0.0);
}

// The m at which m + S+(m; s) = target, by bisection (the curve rises steadily).
double invertLift(double target, double s) {
  double lo = 0, hi = 1;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    (mid + shadowLift(mid, s) < target ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double toneMap(double m, double s, double h) {
  const double shadows = s >= 0 ? m + shadowLift(m, s) : invertLift(m, -s);
  return shadows + highlightCut(m, h);
}

double gainAt(double m, double s, double h) {
  const double t = toneMap(m, s, h);
  return std::min((t / m) * (t / m), kMaxGain);
}

// The gain for each mask value M in [0, 1].
struct GainTable {
  std::vector<float> gain;
  float below;  // for M < 1e-6

  GainTable(double s, double h) : gain(kSteps + 1) {
    below = s <= 0 ? 1.0f : float(gainAt(1e-6, s, h));
    for (int i = 0; i <= kSteps; ++i) {
      const double m = std::max(double(i) / kSteps, 1e-6);
      gain[i] = float(gainAt(m, s, h));
    }
  }

  float at(float m) const {
    if (m < 1e-6f) return below;
    const float f = std::min(m, 1.0f) * kSteps;
    const int i = std::min(int(f), kSteps - 1);
    return gain[i] + (gain[i + 1] - gain[i]) * (f - float(i));
  }
};

float perceptualLuminance(const float* unpremultiplied) {
  const float y = unpremultiplied[0] * kLuma709[0] + unpremultiplied[1] * kLuma709[1] + unpremultiplied[2] * kLuma709[2];
  return std::sqrt(std::max(y, 0.0f));
}

void applyGain(float* p, float gain) {
  // The gain scales linear colour; on premultiplied values that is the same scaling.
  p[0] *= gain;
  p[1] *= gain;
  p[2] *= gain;
}

}  // namespace

std::shared_ptr<Filter> makeHighlightShadowAdjust() {
  return std::make_shared<SimpleFilter>(
      "CIHighlightShadowAdjust",
      std::vector<InputSpec>{imageInput(), numberInput("inputRadius", 0), numberInput("inputShadowAmount", 0),
                             numberInput("inputHighlightAmount", 1)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const double s = std::clamp(f.number("inputShadowAmount"), -1.0, 1.0);
        const double h = std::clamp(f.number("inputHighlightAmount"), 0.0, 1.0);
        if (s == 0 && h == 1) return in;
        auto table = std::make_shared<const GainTable>(s, h);
        const double radius = f.number("inputRadius");
        if (radius <= 0) {
          return applyPointOp(in, [table](float* p, std::size_t n, std::int64_t, std::int64_t) {
            luminanceGainRow(p, n, table->gain.data(), kSteps, table->below);
          });
        }
        // The mask: luminance in every channel, blurred with the edges clamped.
        const Image luminance = applyPointOp(in.clampedToExtent(), [](float* p, std::size_t n, std::int64_t, std::int64_t) {
          for (std::size_t i = 0; i < n; ++i, p += 4) {
            float l = 0;
            if (p[3] > 0) {
              const float u[3] = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
              l = perceptualLuminance(u);
            }
            p[0] = p[1] = p[2] = l;
            p[3] = 1;
          }
        });
        const Image mask = Image::fromNode(gaussianBlurNode(luminance.node(), radius)).cropped(in.extent());
        return Image::fromNode(std::make_shared<engine::BinaryNode>(
            mask.node(), in.node(), [table](float* b, const float* m, std::size_t n) {
              for (std::size_t i = 0; i < n; ++i, b += 4, m += 4) applyGain(b, table->at(m[0]));
            }));
      });
}

}  // namespace img::filters
