#pragma once
// Small pictures written for the photo library tests.
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/support/DngWriter.h"

namespace photos_test {

inline img::Bitmap solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  img::Bitmap bitmap = img::Bitmap::make(width, height, img::PixelFormat::RGBA8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap.row(y) + 4 * x;
      p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
  return bitmap;
}

// A picture file; `taken` ("2021:03:05 10:20:30") becomes EXIF DateTimeOriginal.
inline std::filesystem::path writePicture(const std::filesystem::path& file, int width, int height,
                                          img::WriteFormat format = img::WriteFormat::JPEG,
                                          const std::string& taken = {}, std::uint8_t red = 200, int orientation = 1) {
  img::Properties properties = img::Properties::object();
  if (!taken.empty()) properties["{Exif}"]["DateTimeOriginal"] = taken;
  if (orientation != 1) properties["Orientation"] = orientation;
  if (!img::writeImage(solid(width, height, red, 80, 40), file, format, properties)) return {};
  return file;
}

// A small grey Bayer DNG (no embedded preview), stored with `orientation`, with a
// default crop (x, y, width, height as stored) when given.
inline std::filesystem::path writeDng(const std::filesystem::path& file, int orientation,
                                      std::optional<std::array<int, 4>> crop) {
  testing_support::DngPicture dng;
  dng.width = 96, dng.height = 64;
  dng.samples.assign(std::size_t(dng.width * dng.height), 20000);
  dng.colorMatrix1 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  dng.orientation = orientation;
  dng.defaultCrop = crop;
  const auto bytes = testing_support::dngBytes(dng);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return file;
}

}  // namespace photos_test
