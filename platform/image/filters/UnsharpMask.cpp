// CIUnsharpMask: out = in + intensity · (in - blur(in)), with the blur (sigma = radius)
// taken over the input's edges repeated outwards, so the border gets no bright rim; the
// extent stays the input's. Small radii are done tile by tile from one pull of the input
// (with its halo); large ones blur once per render.
#include "platform/image/engine/Evaluator.h"
#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/GaussianBlur.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {

// Works float by float, so alpha is sharpened by the same formula as colour, and nothing clamps
// the result: with k = 0.5, an input of 0.8 over a blur of 0.6 gives 0.8 + 0.5 · 0.2 = 0.9. Each
// element is read before it is written, so `out` may be the same row as `in` or `blurred`.
void unsharpLine(float* out, const float* in, const float* blurred, std::size_t floats, float k) {
  for (std::size_t i = 0; i < floats; ++i) out[i] = in[i] + k * (in[i] - blurred[i]);
}

std::shared_ptr<Filter> makeUnsharpMask() {
  return std::make_shared<SimpleFilter>(
      "CIUnsharpMask",
      std::vector<InputSpec>{imageInput(), numberInput("inputRadius", 2.5), numberInput("inputIntensity", 0.5)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const float k = float(f.number("inputIntensity"));
        const double sigma = f.number("inputRadius");
        // Either case leaves the picture as it is, so no node is built; a zero or negative radius
        // ends here too.
        if (k == 0 || sigma < kMinBlurSigma) return in;
        const Image clamped = in.clampedToExtent();
        // The crop brings the blur of the endlessly repeated edges back to the input's extent. The
        // binary operation then works in place: `b` enters as the blurred row and leaves as the
        // sharpened one.
        if (sigma > kRecursiveBlurSigma || in.extent().isInfinite()) {
          const Image blurred = Image::fromNode(gaussianBlurNode(clamped.node(), sigma)).cropped(in.extent());
          return Image::fromNode(std::make_shared<engine::BinaryNode>(
              blurred.node(), in.node(),
              [k](float* b, const float* s, std::size_t n) { unsharpLineFast(b, b, s, n * 4, k); }));
        }
        const int reach = gaussianReach(sigma);
        auto taps = std::make_shared<const std::vector<float>>(gaussianTaps(sigma));
        const engine::NodePtr source = clamped.node();
        const IRect inside = integralRect(in.extent());
        return Image::fromNode(std::make_shared<engine::FunctionNode>(
            in.extent(), std::vector<engine::NodePtr>{source},
            [reach](std::size_t, const IRect& region) { return region.outset(reach, reach); },
            [source, taps, reach, k, inside](engine::Buffer& out, engine::Evaluator& ev) {
              const IRect& region = out.region();
              const engine::Buffer halo = ev.read(*source, region.outset(reach, reach));
              // The vertical pass needs `reach` blurred rows above and below the region: 64 rows
              // with a reach of 6 take 76 here. The width needs no margin, as the horizontal pass
              // takes its side pixels from `halo`.
              engine::Buffer rows({region.x, region.y - reach, region.width, region.height + 2 * reach});
              const std::size_t floats = std::size_t(region.width) * 4;
              for (std::int64_t y = rows.region().y; y < rows.region().maxY(); ++y)
                convolveLineFast(halo.at(region.x, y), rows.row(y), floats, 4, taps->data(), reach);
              for (std::int64_t y = region.y; y < region.maxY(); ++y) {
                convolveLineFast(rows.row(y), out.row(y), floats, rows.stride(), taps->data(), reach);
                // Until this call the output row holds the finished blur. Overwriting it is
                // harmless to later rows, since the vertical pass reads only `rows`.
                unsharpLineFast(out.row(y), halo.at(region.x, y), out.row(y), floats, k);
              }
              // The clamped source has colour beyond the picture's edges, so a region reaching
              // past them would otherwise keep sharpened edge pixels there.
              out.clearOutside(inside);
            }));
      });
}

}  // namespace img::filters
