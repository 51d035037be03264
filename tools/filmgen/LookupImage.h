#pragma once
// Look-up images: 512 x 512, 8 x 8 tiles of 64 x 64. Pixel (X, Y), Y from the top, is the
// node for blue b = (Y / 64)·8 + X / 64, red r = X mod 64, green g = Y mod 64, standing for
// the sRGB input (r, g, b) / 63; its colour is the film's output for that input.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/filmgen/FilmModel.h"

namespace filmgen {

constexpr int kNodes = 64;
constexpr int kImageSide = 512;

// RGBA, rows top-down. Without a model: the identity, node value round(i·255/63).
std::vector<std::uint8_t> makeLookupImage(const FilmModel* model);

// 8-bit RGBA PNG, non-interlaced, without colour-management chunks (no decoder may
// colour-manage a table). Deterministic for the same pixels.
bool writePng(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error);

// The node output of table pixel data for (r, g, b) node indices.
inline const std::uint8_t* node(const std::vector<std::uint8_t>& image, int r, int g, int b) {
  const int x = (b % 8) * kNodes + r, y = (b / 8) * kNodes + g;
  return image.data() + (std::size_t(y) * kImageSide + x) * 4;
}

}  // namespace filmgen
