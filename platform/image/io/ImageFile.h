#pragma once
// Reading image files: JPEG, PNG, TIFF and HEIC/HEIF into bitmaps.
//
// Orvane works in sRGB: a picture with an embedded colour profile other than sRGB (a
// phone's Display P3, a camera's Adobe RGB) is converted into sRGB as it is read, so
// that films and tools see the colours the person sees. 8-bit pictures come back as
// RGBA8, deeper ones (16-bit PNG and TIFF, 10-bit HEIC) as float RGBA; alpha is
// premultiplied, rows run top-down, the pixels are as stored (not yet turned upright).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"

namespace img {

enum class ImageFormat { Unknown, JPEG, PNG, TIFF, HEIF };

ImageFormat detectFormat(std::span<const std::uint8_t> data);

struct DecodedImage {
  Bitmap bitmap;
  int orientation = 1;        // the EXIF orientation, 1 to 8
  std::string profileName;    // the embedded profile's description, "" without one
  int bitsPerComponent = 8;
  ImageFormat format = ImageFormat::Unknown;
};

struct ReadOptions {
  // Larger pictures are refused rather than decoded (they would take gigabytes).
  std::int64_t maxPixels = 250'000'000;
};

std::optional<DecodedImage> readImage(std::span<const std::uint8_t> data, std::string* error = nullptr,
                                      const ReadOptions& options = {});
std::optional<DecodedImage> readImage(const std::filesystem::path& file, std::string* error = nullptr,
                                      const ReadOptions& options = {});

// The whole file, or nothing (and `error`) when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file, std::string* error);

// The bitmap turned upright from its EXIF orientation (all eight cases, exact pixel moves).
Bitmap orientedUpright(const Bitmap& bitmap, int orientation);

}  // namespace img
