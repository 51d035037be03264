#pragma once
// Image files made by the tests with the codec libraries directly, for layouts that
// Orvane's own writers never produce (16-bit, palette, grey, CMYK, tiles, HEIC).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace io_fixtures {

using Bytes = std::vector<std::uint8_t>;

Bytes readAll(const std::filesystem::path& file);

// width x height, channel c of pixel (x, y) = pattern(x, y, c) scaled to the depth.
Bytes png(int width, int height, int bitDepth, int colorType, const Bytes& iccProfile = {});
Bytes paletteGreyPng();  // 2 x 1: palette (red, then 50 % transparent blue)
Bytes jpeg(int width, int height, int components, bool adobeMarker = false, bool progressive = false,
           const Bytes& iccProfile = {});
// A progressive RGB JPEG whose third scan header is broken: the header reads, and the
// decoder fails once it has begun the picture (as it takes in every scan).
Bytes jpegBrokenAfterItsHeader(int width, int height);
Bytes tiff(int width, int height, int bits, bool tiled, int compression);
Bytes heic(int width, int height, int bits);  // empty when no HEVC encoder is available

// An RGB ICC profile with the given primaries (D65, sRGB curve).
Bytes rgbProfile(double rx, double ry, double gx, double gy, double bx, double by, const char* description);

// exiftool's JSON for the file's tags (plain names, numeric values).
std::string exiftool(const std::filesystem::path& file);

// The value the pattern gives channel c of pixel (x, y), as a fraction of full scale.
double pattern(int x, int y, int c);

}  // namespace io_fixtures
