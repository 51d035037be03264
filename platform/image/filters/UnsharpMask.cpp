// CIUnsharpMask: out = in + intensity · (in - blur(in)), with the blur (sigma = radius)
// taken over the input's edges repeated outwards, so the border gets no bright rim; the
// extent stays the input's.
#include "platform/image/engine/Nodes.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/GaussianBlur.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {

std::shared_ptr<Filter> makeUnsharpMask() {
  return std::make_shared<SimpleFilter>(
      "CIUnsharpMask",
      std::vector<InputSpec>{imageInput(), numberInput("inputRadius", 2.5), numberInput("inputIntensity", 0.5)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        const float k = float(f.number("inputIntensity"));
        const double sigma = f.number("inputRadius");
        if (k == 0 || sigma < kMinBlurSigma) return in;
        const Image blurred =
            Image::fromNode(gaussianBlurNode(in.clampedToExtent().node(), sigma)).cropped(in.extent());
        return Image::fromNode(
            std::make_shared<engine::BinaryNode>(blurred.node(), in.node(), [k](float* b, const float* s, std::size_t n) {
              for (std::size_t i = 0; i < n * 4; ++i) b[i] += k * (b[i] - s[i]);
            }));
      });
}

}  // namespace img::filters
