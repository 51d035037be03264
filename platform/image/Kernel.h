#pragma once
// Custom kernels: C++ functions applied over an extent, the engine's equivalent of
// kernels written in a shading language.
//  - A colour kernel computes each pixel from the same pixel of its inputs.
//  - A general kernel samples its inputs anywhere (bilinear, transparent outside their
//    extents); its region-of-interest function says which part of each input a
//    destination rectangle reads.
#include <functional>
#include <vector>

#include "platform/image/Image.h"
#include "platform/image/engine/Buffer.h"

namespace img {

// Reads one input of a general kernel.
class Sampler {
 public:
  explicit Sampler(const engine::Buffer& buffer, Rect extent) : buffer_(&buffer), extent_(extent) {}
  // Bilinear at (x, y), pixel centres at +0.5; transparent outside the input's extent.
  void sample(double x, double y, float rgba[4]) const;
  // The pixel whose centre is (x + 0.5, y + 0.5).
  void read(std::int64_t x, std::int64_t y, float rgba[4]) const;
  const Rect& extent() const { return extent_; }

 private:
  const engine::Buffer* buffer_;
  Rect extent_;
};

using ColorKernelFunction =
    std::function<void(const std::vector<const float*>& inputs, float* out, std::size_t n, std::int64_t x, std::int64_t y)>;

using GeneralKernelFunction =
    std::function<void(const std::vector<Sampler>& inputs, float* out, std::size_t n, std::int64_t x, std::int64_t y)>;

using RegionOfInterest = std::function<Rect(std::size_t input, const Rect& destination)>;

namespace ColorKernel {
// Writes the `n` pixels of the row at (x, y) from the same pixels of the inputs.
Image apply(const Rect& extent, const std::vector<Image>& inputs, ColorKernelFunction function);
}  // namespace ColorKernel

namespace GeneralKernel {
// `rasterizeOnce`: compute the kernel once per render over all it is needed for (for
// kernels that read far around each pixel).
Image apply(const Rect& extent, const std::vector<Image>& inputs, RegionOfInterest roi, GeneralKernelFunction function,
            bool rasterizeOnce = false);
}  // namespace GeneralKernel

}  // namespace img
