#pragma once
// CIColorCube's meaning: a 3D colour look-up table of N³ RGBA float cells (red fastest,
// then green, then blue), sampled trilinearly at the unpremultiplied colour clamped to
// [0, 1]; the cell's RGBA times the input's alpha is the output.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace img::filters {

struct Cube {
  int dimension = 0;
  std::vector<float> cells;  // N³ · 4
};

constexpr int kMinCubeDimension = 2;
constexpr int kMaxCubeDimension = 128;

// The cube in `bytes`, or nothing (and `error`) when the size does not match N³·16.
std::shared_ptr<const Cube> makeCube(int dimension, const std::vector<std::uint8_t>& bytes, std::string* error);

// Looks up `n` premultiplied pixels in place. The fast path uses SIMD where the machine
// has it; cubeLookupScalar is the plain reference it is tested against.
void cubeLookup(const Cube& cube, float* rgba, std::size_t n, bool extrapolate);
void cubeLookupScalar(const float* cells, int dimension, float* rgba, std::size_t n, bool extrapolate);
inline void cubeLookupScalar(const Cube& cube, float* rgba, std::size_t n, bool extrapolate) {
  cubeLookupScalar(cube.cells.data(), cube.dimension, rgba, n, extrapolate);
}

}  // namespace img::filters
