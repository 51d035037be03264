#include "pipeline/GrainMetalFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <tbb/task_arena.h>

#include "pipeline/GrainKernel.h"
#include "platform/diag/Log.h"
#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"

namespace orvane {
namespace {

img::FilterAttributes grainAttributes() {
  img::FilterAttributes a;
  a.displayName = "GrainMetalFilter";
  a.categories = {"Custom Filters"};
  a.parameterDisplayNames = {{"isMonoTexture", "Flag indicating if the texture should be mono or colour"}};
  return a;
}

img::InputSpec numberSpec(const char* key, double value, const char* displayName = "") {
  return {key, img::InputType::Number, value, displayName};
}

// Bands of up to about 128 rows (each band draws the cells of 4 rows beyond its own
// again, so short bands repeat much of their work), as many as a whole number of rounds
// of the threads: nothing else runs while the texture is made, so a last band alone would
// leave the other threads idle.
std::int64_t grainBandRows(std::int64_t height) {
  const std::int64_t threads = std::max(1, tbb::this_task_arena::max_concurrency());
  const std::int64_t rounds = std::max<std::int64_t>(1, (height + 128 * threads - 1) / (128 * threads));
  return std::max<std::int64_t>(1, (height + rounds * threads - 1) / (rounds * threads));
}

}  // namespace

GrainMetalFilter::GrainMetalFilter()
    : img::Filter(kName,
                  {{"inputImage", img::InputType::Image, {}, ""}, numberSpec("randomNumber", 120),
                   numberSpec("scaleFactor", 1), numberSpec("viewportScaleFactor", 1),
                   numberSpec("isMonoTexture", 0, "Flag indicating if the texture should be mono or colour")},
                  grainAttributes()) {}

img::Image GrainMetalFilter::makeOutputImage() const {
  const img::Image input = image("inputImage");
  if (!input) return {};
  const double s = number("scaleFactor"), k = number("viewportScaleFactor");
  const double seedValue = number("randomNumber");
  const bool mono = number("isMonoTexture") != 0;
  const img::Rect in = input.extent();
  const img::Rect extent{0, 0, in.width / (4 * s) * k, in.height / (4 * s) * k};
  if (!(extent.width > 0) || !(extent.height > 0) || extent.isInfinite()) return failure("no texture size");

  char line[256];
  std::snprintf(line, sizeof line,
                "gr - Applying grain effect with parameters: randomNumber=%g, isMonoTexture=%d, scaleFactor=%g, "
                "viewportScaleFactor=%g, inputWidth=%g, inputHeight=%g, outputWidth=%g, outputHeight=%g",
                seedValue, int(mono), s, k, in.width, in.height, extent.width, extent.height);
  diag::log(line);

  const auto seed = std::uint32_t(std::lround(seedValue));
  // The texture is made once per render, in parallel bands, and read from there by the
  // enlargement and both blends (each tile of theirs reaches into its neighbours).
  return img::Image::fromNode(std::make_shared<img::engine::FunctionNode>(
      extent, std::vector<img::engine::NodePtr>{}, [](std::size_t, const img::IRect& region) { return region; },
      [seed, mono](const img::IRect& region, img::engine::Evaluator&) {
        img::engine::Buffer out(region);
        img::engine::forEachBand(region, grainBandRows(region.height), [&](const img::IRect& band) {
          grain::fillGrainTile(out.row(band.y), out.stride(), band.x, band.y, band.width, band.height, seed, mono);
        });
        return out;
      }));
}

std::shared_ptr<img::Filter> CustomFiltersVendorGrainMetal::filterWithName(const std::string& name) {
  if (name != GrainMetalFilter::kName) return nullptr;
  return std::make_shared<GrainMetalFilter>();
}

void CustomFiltersVendorGrainMetal::registerFilters() {
  img::FilterRegistry::registerFilter(
      GrainMetalFilter::kName, [] { return filterWithName(GrainMetalFilter::kName); }, grainAttributes());
}

}  // namespace orvane
