#include "pipeline/LensFilter.h"

#include <algorithm>
#include <cmath>

#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"

namespace orvane {
namespace {

struct LensParameters {
  float width, height, samples, falloff, blur;
};

img::FilterAttributes lensAttributes() {
  img::FilterAttributes a;
  a.displayName = "Transverse Chromatic Aberration";
  a.categories = {"Custom Filters"};
  a.parameterDisplayNames = {{"inputBlur", "Blur"}, {"inputFalloff", "Falloff"}, {"inputSamples", "Samples"}};
  return a;
}

// One channel of the source, bilinear, pixel centres at +0.5, zero outside `src`.
inline float sampleChannel(const img::engine::Buffer& src, float x, float y, int c) {
  const float fx = x - 0.5f, fy = y - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float wx = fx - x0f, wy = fy - y0f;
  const auto x0 = std::int64_t(x0f), y0 = std::int64_t(y0f);
  const img::IRect& r = src.region();
  if (x0 >= r.x && y0 >= r.y && x0 + 1 < r.maxX() && y0 + 1 < r.maxY()) {
    const float* a = src.at(x0, y0) + c;
    const float* b = src.at(x0, y0 + 1) + c;
    const float top = a[0] + (a[4] - a[0]) * wx, bottom = b[0] + (b[4] - b[0]) * wx;
    return top + (bottom - top) * wy;
  }
  const auto at = [&](std::int64_t px, std::int64_t py) {
    return px >= r.x && py >= r.y && px < r.maxX() && py < r.maxY() ? src.at(px, py)[c] : 0.0f;
  };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * wx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * wx;
  return top + (bottom - top) * wy;
}

void motionBlur(const img::engine::Buffer& src, img::engine::Buffer& out, const LensParameters& k) {
  const img::IRect& region = out.region();
  const int n = std::max(1, int(k.samples));
  const float inverseSamples = 1.0f / k.samples;
  static constexpr float kChannelStart[3] = {1.0f, 1.5f, 2.0f};
  for (std::int64_t y = region.y; y < region.maxY(); ++y) {
    float* o = out.row(y);
    const float py = float(y) + 0.5f;
    for (std::int64_t x = region.x; x < region.maxX(); ++x, o += 4) {
      const float px = float(x) + 0.5f;
      const float nx = (px / k.width - 0.5f) * 2, ny = (py / k.height - 0.5f) * 2;
      const float d = std::sqrt(nx * nx + ny * ny);
      const float strength = std::clamp((d - k.falloff) / (1 - k.falloff), 0.0f, 1.0f);
      // The direction away from the centre in normalised coordinates; none at the centre.
      float ux = (px - k.width / 2) / k.width, uy = (py - k.height / 2) / k.height;
      const float length = std::sqrt(ux * ux + uy * uy);
      ux = length > 0 ? ux / length : 0, uy = length > 0 ? uy / length : 0;
      const float vx = ux * strength * k.blur, vy = uy * strength * k.blur;
      const float stepX = -vx * inverseSamples, stepY = -vy * inverseSamples;
      for (int c = 0; c < 3; ++c) {
        float ox = -vx * kChannelStart[c], oy = -vy * kChannelStart[c], sum = 0;
        for (int s = 0; s < n; ++s) {
          sum += sampleChannel(src, px + ox, py + oy, c);
          ox += stepX, oy += stepY;
        }
        o[c] = sum / float(n);
      }
      o[3] = 1.0f;
    }
  }
}

}  // namespace

TransverseChromaticAberration::TransverseChromaticAberration()
    : img::Filter(kName,
                  {{"inputImage", img::InputType::Image, {}, ""},
                   {"inputBlur", img::InputType::Number, 10.0, "Blur"},
                   {"inputFalloff", img::InputType::Number, 0.1, "Falloff"},
                   {"inputSamples", img::InputType::Number, 15.0, "Samples"}},
                  lensAttributes()) {}

img::Image TransverseChromaticAberration::makeOutputImage() const {
  const img::Image input = image("inputImage");
  if (!input) return {};
  const img::Rect extent = input.extent();
  if (extent.isInfinite() || extent.isEmpty()) return failure("needs a picture of finite size");
  const LensParameters parameters{float(extent.width), float(extent.height), float(number("inputSamples")),
                                  float(number("inputFalloff")), float(number("inputBlur"))};
  const img::engine::NodePtr source = input.node();
  const auto roi = [](std::size_t, const img::IRect& r) { return r.outset(kMargin, kMargin); };
  // Every output pixel reads far around itself, so the node is computed once per render:
  // its input is pulled once (the margin clipped to the picture, beyond which samples
  // are zero anyway), then the rows are computed in parallel bands.
  const img::IRect pictureRect = img::integralRect(extent);
  return img::Image::fromNode(std::make_shared<img::engine::FunctionNode>(
      extent, std::vector<img::engine::NodePtr>{source}, roi,
      [source, pictureRect, parameters](const img::IRect& region, img::engine::Evaluator& evaluator) {
        img::engine::Buffer src(region.outset(kMargin, kMargin).intersection(pictureRect));
        evaluator.pullParallel(*source, src);
        img::engine::Buffer out(region);
        img::engine::forEachBand(region, 16, [&](const img::IRect& band) {
          img::engine::Buffer part = out.view(band);
          motionBlur(src, part, parameters);
        });
        return out;
      }));
}

std::shared_ptr<img::Filter> CustomFiltersVendor::filterWithName(const std::string& name) {
  if (name != TransverseChromaticAberration::kName) return nullptr;
  return std::make_shared<TransverseChromaticAberration>();
}

void CustomFiltersVendor::registerFilters() {
  img::FilterRegistry::registerFilter(
      TransverseChromaticAberration::kName, [] { return filterWithName(TransverseChromaticAberration::kName); },
      lensAttributes());
}

}  // namespace orvane
