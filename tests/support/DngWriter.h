#pragma once
// Small DNG files written from a known picture, so that RAW development can be checked
// against what went in: uncompressed 16-bit samples in one strip, either a Bayer mosaic
// (RGGB) or demosaiced linear camera RGB, with the colour tags a camera writes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct DngPicture {
  int width = 0, height = 0;  // as stored
  bool mosaic = true;         // one sample a pixel (RGGB); else three (linear camera RGB)
  std::vector<std::uint16_t> samples;
  std::array<double, 9> colorMatrix1{};  // XYZ -> camera, row by row, for D65
  std::array<double, 3> asShotNeutral{1, 1, 1};
  int orientation = 1;
  std::optional<std::array<int, 4>> defaultCrop;  // x, y, width, height as stored
  std::string make = "Orvane", model = "Test Camera";
};

std::vector<std::uint8_t> dngBytes(const DngPicture& picture);

}  // namespace testing_support
