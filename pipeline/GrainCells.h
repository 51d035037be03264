#pragma once
// The hashing that places grains in cells, shared by the per-cell definition
// (cellGrains) and the row-at-a-time fast path the texture is made with.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pipeline/GrainKernel.h"

namespace orvane::grain {

// A 32-bit integer mixer (PCG output permutation), chained per cell, seed and field.
inline std::uint32_t mix(std::uint32_t v) {
  const std::uint32_t s = v * 747796405u + 2891336453u;
  const std::uint32_t w = ((s >> ((s >> 28) + 4)) ^ s) * 277803737u;
  return (w >> 22) ^ w;
}

inline float uniform(std::uint32_t h) { return float(h >> 8) * (1.0f / 16777216.0f); }

// The part of cell (i, j)'s hash shared by its whole column: mix(i ^ mix(seed * 4 + field)).
inline std::uint32_t columnHash(std::int32_t i, std::uint32_t seed, int field) {
  return mix(std::uint32_t(i) ^ mix(seed * 4 + std::uint32_t(field)));
}

// Cumulative Poisson probabilities for kLambda grains per cell (kMaxGrains entries).
const float* poissonCumulative();

// Log-normal radii at 4096 evenly spaced quantiles, indexed by a grain's shape >> 20.
const float* radiusTable();

// The grains of the row of cells j, columns firstColumn + c for the column hashes given,
// drawn at once: count[c] grains for column c; grain n of it at slot n * columns + c, with
// its centre, radius, sign, 1 / r² and the first texel whose centre may lie in it
// (ceil(centre - r - 0.5) across and down).
struct CellRow {
  std::size_t columns = 0;
  std::vector<std::int32_t> count;
  std::vector<float> cx, cy, r, sign, inverseR2;
  std::vector<std::int32_t> startX, startY;
  void resize(std::size_t n);
};

void drawCellRow(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row);
// Columns [first, row.columns) only.
void drawCellRowScalar(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row,
                       std::size_t first = 0);

// A grain small enough for a fixed stamp of kStampSide x kStampSide texels starting at
// texel (sx, sy), the texels past keepColumns and keepRows left out (they lie beyond the
// clip); adds sign · (1 - d²/r²)² (0 outside the disc) into the rows of `pitch` floats
// from `at`, which is texel (sx, sy) and has the whole stamp in its plane.
constexpr int kStampSide = 4;
struct StampGrain {
  std::int64_t sx, sy;
  float cx, cy, inverseR2, sign;
  int keepColumns, keepRows;
};
void splatStamp(float* at, std::size_t pitch, const StampGrain& grain);
void splatStampScalar(float* at, std::size_t pitch, const StampGrain& grain);

}  // namespace orvane::grain
