#pragma once
// Small pictures written for the photo library tests.
#include <filesystem>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/io/ImageWriter.h"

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

}  // namespace photos_test
