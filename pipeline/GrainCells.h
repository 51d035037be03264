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
// its centre, radius, sign and 1 / r². The slots of the grains larger than
// kSmallGrainRadius are listed in large[0, largeCount).
// Vector code may read kReadPast entries past the columns: counts there stay 0.
constexpr float kSmallGrainRadius = 1.5f;
// Rows of cells are drawn and splatted a whole number of vectors of up to this many
// columns at a time.
constexpr std::int64_t kColumnAlignment = 16;
struct CellRow {
  static constexpr std::size_t kReadPast = 16;
  std::size_t columns = 0;
  std::vector<std::int32_t> count;
  std::vector<float> cx, cy, r, sign, inverseR2;
  std::vector<std::int32_t> large;
  std::size_t largeCount = 0;
  void resize(std::size_t n);
};

void drawCellRow(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row);
// Columns [first, row.columns) only; from a first column past 0 the large grains are added
// to those listed.
void drawCellRowScalar(const std::uint32_t* columnHashes, std::int32_t firstColumn, std::int32_t j, CellRow& row,
                       std::size_t first = 0);

// Adds the grains of radius up to kSmallGrainRadius of the drawn row of cells j into a
// plane of sums. Such a grain of column c covers texel centres only in the columns
// c - 2 ... c + 1 and the rows j - 2 ... j + 1, so it is evaluated over that whole window
// (an exact ±0 outside its disc) and never clipped. `plane` is texel (firstColumn - 2,
// j - 2), in rows of `pitch` (at least row.columns + kSmallGrainWindow) floats. The sums
// are whole for the texels firstColumn + 1 ... firstColumn + row.columns - 2, whose four
// columns were all drawn; the texels beyond may be left part-summed. row.columns is a
// multiple of kColumnAlignment. A texel's grains are summed by slot, then
// column, and the sum added to the plane once, so its value does not depend on where the
// row starts.
constexpr int kSmallGrainWindow = 4;
void splatSmallGrains(const CellRow& row, std::int32_t firstColumn, std::int32_t j, float* plane, std::size_t pitch);
// The same grains added one at a time, each over its whole window.
void splatSmallGrainsScalar(const CellRow& row, std::int32_t firstColumn, std::int32_t j, float* plane,
                            std::size_t pitch);

// Adds one grain, clipped to the texels [gx0, gx1] x [gy0, gy1], into a plane of sums:
// `plane` is texel (gx0, gy0), in rows of `pitch` floats. The plane is read and written
// (zero added) up to CellRow::kReadPast floats past gx1, so it must reach that far.
void splatClippedGrain(float* plane, std::size_t pitch, std::int64_t gx0, std::int64_t gx1, std::int64_t gy0,
                       std::int64_t gy1, float cx, float cy, float inverseR2, float sign);

// A row of RGBA texels (alpha 1) from the fields' sums, by texelColour(): sums[field]
// holds `width` sums; only sums[kMonoField] is read when `mono`.
void texelRow(const float* const sums[4], bool mono, float* rgba, std::size_t width);
void texelRowScalar(const float* const sums[4], bool mono, float* rgba, std::size_t width, std::size_t first = 0);

}  // namespace orvane::grain
