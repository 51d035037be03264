/*
 * Implements the colour cube filter and its scalar look-up. When evaluated, the filter takes its
 * data or a built-in identity table, gets a validated cube from a one-entry cache shared by all
 * instances, and hands it to a look-up node along with the input's node. Invalid input ends in a
 * failure message, not a cube.
 */
#include "platform/image/filters/ColorCube.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/image/filters/BuiltInFilters.h"
#include "platform/image/filters/CubeLookupNode.h"
#include "platform/image/filters/SimpleFilter.h"

namespace img::filters {

// The range check comes first: it keeps the size product small and guarantees the look-up two
// cells along each axis. A null `error` is accepted.
std::shared_ptr<const Cube> makeCube(int dimension, const std::vector<std::uint8_t>& bytes, std::string* error) {
  if (dimension < kMinCubeDimension || dimension > kMaxCubeDimension) {
    if (error) *error = "the cube dimension must lie between 2 and 128, not " + std::to_string(dimension);
    return nullptr;
  }
  const std::size_t cells = std::size_t(dimension) * dimension * dimension;
  // A cell is four 4-byte floats, so dimension 2 needs 8 · 16 = 128 bytes.
  if (bytes.size() != cells * 16) {
    if (error)
      *error = "cube data holds " + std::to_string(bytes.size()) + " bytes; dimension " + std::to_string(dimension) +
               " needs " + std::to_string(cells * 16);
    return nullptr;
  }
  auto cube = std::make_shared<Cube>();
  cube->dimension = dimension;
  cube->cells.resize(cells * 4);
  // Copying also gives the floats proper alignment, which a byte vector does not promise. Values
  // are taken in the machine's own byte order.
  std::memcpy(cube->cells.data(), bytes.data(), bytes.size());
  return cube;
}

void cubeLookupScalar(const float* cells, int N, float* p, std::size_t n, bool extrapolate) {
  const float top = float(N - 1);
  // Steps in floats to the next green and blue cell; a red step is 4.
  const std::size_t sg = std::size_t(N) * 4, sb = std::size_t(N) * N * 4;
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    const float a = p[3];
    float u[3] = {0, 0, 0};
    // Without positive alpha the colour stays 0, which avoids the division.
    if (a > 0)
      for (int c = 0; c < 3; ++c) u[c] = p[c] / a;
    int base[3];
    float frac[3];
    for (int c = 0; c < 3; ++c) {
      const float q = (extrapolate ? u[c] : std::clamp(u[c], 0.0f, 1.0f)) * top;
      // The boundary cell's formula carries on outside it when extrapolating.
      base[c] = std::clamp(int(std::floor(q)), 0, N - 2);
      // With N = 33 and u = 1, q is 32 but base stops at 31, so frac is 1: the last cell gets full
      // weight and nothing beyond it is read. Extrapolating u = 1.5 with N = 2 gives base 0 and
      // frac 1.5.
      frac[c] = q - float(base[c]);
    }
    const float* c000 = cells + base[0] * 4 + base[1] * sg + base[2] * sb;
    float out[4];
    for (int ch = 0; ch < 4; ++ch) {
      const auto at = [&](int dr, int dg, int db) { return c000[dr * 4 + dg * sg + db * sb + ch]; };
      // Four blends along red, two along green and one along blue reduce the eight corners to one
      // value.
      const float x00 = at(0, 0, 0) + (at(1, 0, 0) - at(0, 0, 0)) * frac[0];
      const float x10 = at(0, 1, 0) + (at(1, 1, 0) - at(0, 1, 0)) * frac[0];
      const float x01 = at(0, 0, 1) + (at(1, 0, 1) - at(0, 0, 1)) * frac[0];
      const float x11 = at(0, 1, 1) + (at(1, 1, 1) - at(0, 1, 1)) * frac[0];
      const float y0 = x00 + (x10 - x00) * frac[1];
      const float y1 = x01 + (x11 - x01) * frac[1];
      out[ch] = (y0 + (y1 - y0) * frac[2]) * a;
    }
    std::copy(out, out + 4, p);
  }
}

namespace {

// The cube of the last data: a video renders the same film for every frame and a slider
// drag for every redraw, and the data a cube comes from cannot change.
std::shared_ptr<const Cube> cubeFor(const Data& data, int dimension, std::string* error) {
  static std::mutex mutex;
  // Held weakly so the cache does not keep the source bytes alive. Once they are freed, lock()
  // yields null, so new data at the same address cannot match by mistake.
  static std::weak_ptr<const std::vector<std::uint8_t>> keptData;
  static int keptDimension = 0;
  static std::shared_ptr<const Cube> kept;
  // Held while the cube is built too, so simultaneous requests for the same data build it once.
  std::lock_guard lock(mutex);
  if (kept && keptDimension == dimension && keptData.lock() == data) return kept;
  auto cube = makeCube(dimension, *data, error);
  // A failed build leaves the previously kept cube in place.
  if (!cube) return nullptr;
  keptData = data;
  keptDimension = dimension;
  kept = cube;
  return cube;
}

}  // namespace

std::shared_ptr<Filter> makeColorCube() {
  return std::make_shared<SimpleFilter>(
      "CIColorCube",
      std::vector<InputSpec>{imageInput(), numberInput("inputCubeDimension", 2),
                             {"inputCubeData", InputType::Data, Value{}, ""}, numberInput("inputExtrapolate", 0)},
      [](const SimpleFilter& f) {
        const Image in = f.image("inputImage");
        if (!in) return f.failure("needs inputImage");
        Data data = f.data("inputCubeData");
        double n = f.number("inputCubeDimension");
        if (!data) {
          // Without data the cube is the 2³ identity.
          static const Data identity = [] {
            std::vector<float> cells;
            // Red must be the innermost loop to match the cell order the look-up expects.
            for (int b = 0; b < 2; ++b)
              for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r) cells.insert(cells.end(), {float(r), float(g), float(b), 1.0f});
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(cells.size() * 4);
            std::memcpy(bytes->data(), cells.data(), bytes->size());
            return Data(bytes);
          }();
          // The same pointer is used each time, so cubeFor can recognise it. The dimension is
          // overridden to match, whatever the input says.
          data = identity;
          n = 2;
        }
        std::string error;
        // A fractional dimension never reaches cubeFor and leaves `error` empty, which is how the
        // next line picks its message.
        auto cube = n == std::floor(n) ? cubeFor(data, int(n), &error) : nullptr;
        if (!cube) return f.failure(error.empty() ? "the cube dimension must be a whole number" : error);
        const bool extrapolate = f.number("inputExtrapolate") != 0;
        return Image::fromNode(std::make_shared<CubeLookupNode>(in.node(), std::move(cube), extrapolate));
      });
}

}  // namespace img::filters
