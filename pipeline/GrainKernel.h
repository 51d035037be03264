#pragma once
// The grain texture "GetGrainTexture": soft-disc shot noise on a hashed grid of cells.
// Every cell of the texel grid holds a Poisson number of grains (discs with log-normal
// radii and a random sign) drawn from a hash of the cell, the seed and the noise field;
// a texel sums (1 - d²/r²)² over the grains of the 5 x 5 cells around it. Four fields
// are drawn: a shared one (mono) and one per colour channel, mixed with correlation
// kRho so colour grain is mostly luminance grain. The texture is centred on 0.5 with
// standard deviation kSigmaT, so overlaying it leaves the picture's mean unchanged.
//
// The meaning is cellGrains() plus the summation rule; fillGrainTile() is the fast path
// (each grain generated once per tile and splatted), which the tests compare with a
// per-texel gather over cellGrains().
#include <array>
#include <cstdint>

namespace orvane::grain {

constexpr float kR0 = 0.9f;        // mean grain radius in texels
constexpr float kSigmaR = 0.3f;    // log-normal spread of the radius
constexpr float kLambda = 1.5f;    // grains per cell
constexpr float kSigmaT = 0.12f;   // texture standard deviation
constexpr float kRho = 0.7f;       // correlation between colour channels
constexpr int kCellReach = 2;      // cells further than this from a texel's cell do not count
constexpr int kMaxGrains = 12;     // per cell and field
constexpr int kMonoField = 3;

struct Grain {
  float cx, cy, r, sign;
};

struct CellGrains {
  int count = 0;
  std::array<Grain, kMaxGrains> grains;
};

// The grains of cell (i, j) for a seed (1..255) and a field (0..2 colour, 3 mono).
CellGrains cellGrains(std::int32_t i, std::int32_t j, std::uint32_t seed, int field);

// The contribution of one grain to the texel whose centre is (px, py).
inline float grainContribution(const Grain& g, float px, float py) {
  const float dx = px - g.cx, dy = py - g.cy;
  const float d2 = (dx * dx + dy * dy) / (g.r * g.r);
  if (d2 >= 1) return 0;
  const float q = 1 - d2;
  return g.sign * q * q;
}

// The standard deviation of a field's sum, which normalises it.
float fieldSigma();

// Texel values from the four field sums (only `mono` when monochrome).
void texelColour(const float sums[4], bool mono, float rgb[3]);

// Fills the RGBA texels [x0, x0 + width) x [y0, y0 + height) (rows of `stride` floats,
// alpha 1) of the texture for `seed`.
void fillGrainTile(float* out, std::size_t stride, std::int64_t x0, std::int64_t y0, std::int64_t width,
                   std::int64_t height, std::uint32_t seed, bool mono);

}  // namespace orvane::grain
