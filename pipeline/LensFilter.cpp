/*
 * Wraps the radial smear kernel as a lazily evaluated image filter. Building the output only
 * checks the input and returns a node; the pixels are computed when that node is evaluated, first
 * by copying the needed input into three float planes, then by running the kernel over output
 * bands that all read those planes. The same margin sizes the input request and the planes, so
 * both uses have to change together. Lookup by name through the registry works once
 * registerFilters has run.
 */
#include "pipeline/LensFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "pipeline/LensKernel.h"
#include "platform/image/PixelMemory.h"
#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/PointFilter.h"

namespace orvane {
namespace {


// The keys of parameterDisplayNames have to match the input names declared in the constructor.
img::FilterAttributes lensAttributes() {
  img::FilterAttributes a;
  a.displayName = "Transverse Chromatic Aberration";
  a.categories = {"Custom Filters"};
  a.parameterDisplayNames = {{"inputBlur", "Blur"}, {"inputFalloff", "Falloff"}, {"inputSamples", "Samples"}};
  return a;
}

// The picture's red, green and blue planes, each `width` floats a row.
struct Planes {
  // Owns the floats that the channel pointers point into, so the pointers are valid only while a
  // copy of this struct lives.
  std::shared_ptr<std::uint8_t[]> memory;
  float* channel[3] = {nullptr, nullptr, nullptr};
  img::IRect region;
};

// Pulled band by band straight into planes, so the picture is never held twice.
Planes planesOf(const img::engine::Node& source, const img::IRect& region, img::engine::Evaluator& evaluator) {
  Planes planes;
  planes.region = region;
  const std::size_t w = std::size_t(std::max<std::int64_t>(0, region.width));
  const std::size_t plane = w * std::size_t(std::max<std::int64_t>(0, region.height));
  // One block holds the three planes end to end: for a 100 x 50 region a plane is 5000 floats and
  // the channels start at floats 0, 5000 and 10000. An empty region still asks for one float, so
  // the size is never zero.
  planes.memory = img::allocatePictureBytes(std::max<std::size_t>(1, 3 * plane) * sizeof(float));
  for (int c = 0; c < 3; ++c) planes.channel[c] = reinterpret_cast<float*>(planes.memory.get()) + std::size_t(c) * plane;
  img::engine::forEachBand(region, 32, [&](const img::IRect& band) {
    img::engine::Buffer src(band);
    evaluator.pull(source, src);
    for (std::int64_t y = band.y; y < band.maxY(); ++y) {
      // Band rows are in picture coordinates while the planes start at the region's first row,
      // hence the subtraction.
      const std::size_t base = std::size_t(y - region.y) * w;
      lens::splitRow(src.row(y), w, planes.channel[0] + base, planes.channel[1] + base, planes.channel[2] + base);
    }
  });
  return planes;
}

void motionBlur(const Planes& planes, img::engine::Buffer& out, const lens::Parameters& k) {
  const img::IRect& s = planes.region;
  const lens::Source source{{planes.channel[0], planes.channel[1], planes.channel[2]},
                            std::size_t(std::max<std::int64_t>(0, s.width)), s.x, s.y, s.width, s.height};
  const img::IRect& r = out.region();
  for (std::int64_t y = r.y; y < r.maxY(); ++y) lens::motionBlurRow(source, r.x, y, std::size_t(r.width), k, out.row(y));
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
  // The kernel divides by width and height, and an unbounded picture has no centre to smear
  // towards.
  if (extent.isInfinite() || extent.isEmpty()) return failure("needs a picture of finite size");
  // The size is that of the whole picture, not of the region being rendered, so pieces rendered
  // separately share one centre. All fields are floats and follow the struct's order (samples,
  // falloff, blur), so a swap would compile unnoticed.
  const lens::Parameters parameters{float(extent.width), float(extent.height), float(number("inputSamples")),
                                   float(number("inputFalloff")), float(number("inputBlur"))};
  if (parameters.blur == 0) {
    // Without a smear every sample is the pixel itself: the picture, made opaque, in place.
    return img::filters::applyPointOp(input, [](float* p, std::size_t n, std::int64_t, std::int64_t) {
      for (std::size_t i = 0; i < n; ++i) p[4 * i + 3] = 1;
    });
  }
  const img::engine::NodePtr source = input.node();
  // The farthest sample lies less than three blur lengths inward, under 30 pixels at the default
  // blur of 10, so kMargin has to stay above three times the blur.
  const auto roi = [](std::size_t, const img::IRect& r) { return r.outset(kMargin, kMargin); };
  // Every output pixel reads far around itself, so the node is computed once per render:
  // its input is pulled once into colour planes (the margin clipped to the picture,
  // beyond which samples are zero anyway), then the rows are computed in parallel bands.
  const img::IRect pictureRect = img::integralRect(extent);
  // The lambda holds the source node and the parameters by value, so later changes to the filter's
  // inputs do not reach an image already made.
  return img::Image::fromNode(std::make_shared<img::engine::FunctionNode>(
      extent, std::vector<img::engine::NodePtr>{source}, roi,
      [source, pictureRect, parameters](const img::IRect& region, img::engine::Evaluator& evaluator) {
        const Planes planes = planesOf(*source, region.outset(kMargin, kMargin).intersection(pictureRect), evaluator);
        img::engine::Buffer out(region);
        img::engine::forEachBand(region, 16, [&](const img::IRect& band) {
          img::engine::Buffer part = out.view(band);
          motionBlur(planes, part, parameters);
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
