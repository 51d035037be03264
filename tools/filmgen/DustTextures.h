#pragma once
// The twenty dust-and-scratches textures: light marks on pure black, 3072 x 3072, drawn
// from element recipes (specks with a power-law size spread, sparkles, hairs, scratches,
// cinch bundles, soft blobs, drying rings) with one seeded generator per texture.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace filmgen {

struct DustRecipe {
  std::string file;
  std::uint64_t seed;
  int specks, sparkles, hairs, scratches, bundles, softBlobs, rings;
  double cluster, alpha, rMax;
};

const std::vector<DustRecipe>& dustRecipes();

constexpr int kDustSide = 3072;

struct DustTexture {
  std::vector<float> value;  // kDustSide², 0..1, row 0 at the top
  std::vector<std::array<float, 2>> speckCentres;
};

DustTexture makeDustTexture(const DustRecipe& recipe);

// 8-bit grey replicated into opaque RGBA (black stays exactly 0).
std::vector<std::uint8_t> dustPixels(const DustTexture& texture);

}  // namespace filmgen
