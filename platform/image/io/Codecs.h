#pragma once
// The per-format decoders behind readImage. Each fills `out` or returns an error text.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/image/PixelMemory.h"
#include "platform/image/io/ImageFile.h"

namespace img::codecs {

// A decoded picture before colour management: interleaved RGBA, 8 or 16 bits per
// channel (16-bit as native-endian uint16), unpremultiplied, plus the embedded profile.
struct RawPicture {
  int width = 0, height = 0;
  int bits = 8;
  PictureBytes pixels;  // width · height · 4 · (bits / 8) bytes
  std::vector<std::uint8_t> iccProfile;
  // libtiff's RGBA reader hands out associated alpha; opaque pictures are premultiplied as they are.
  bool premultiplied = false;
  bool cmyk = false;       // JPEG CMYK/YCCK before conversion (pixels then hold CMYK)
  bool adobeInverted = false;
  int orientation = 0;     // 0: take it from the EXIF data
  // HEIF colour description without an ICC profile (nclx primaries), 0 when none.
  int nclxPrimaries = 0;
};

std::string decodeJpeg(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out);
// A JPEG whose rows are handed over as they decode. With the header read, `start` sees
// the picture's size, profile and colour model (`header`, without pixels) and gives the
// memory for its 8-bit RGBA rows (CMYK for a CMYK picture), or nothing to decode no
// further. `arrived(n)` then says that the first n rows are written. An error text when
// the data fails, before or after some rows.
using JpegRowsStart = std::function<std::uint8_t*(const RawPicture& header)>;
std::string decodeJpegRows(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& header,
                           const JpegRowsStart& start, const std::function<void(int)>& arrived);
std::string decodePng(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out);
std::string decodeTiff(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out);
std::string decodeHeif(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out);

// Refuses sizes above the limit (and nonsense) before any pixel memory is taken.
std::string checkSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels);

}  // namespace img::codecs
