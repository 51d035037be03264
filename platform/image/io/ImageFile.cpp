/*
 * Reads picture files into premultiplied sRGB bitmaps. The format is recognised from the leading
 * bytes, the matching decoder fills a RawPicture, its colours are converted, and the result is
 * packed into a bitmap. Failures travel as error texts and end in an empty optional. The
 * orientation is only reported with the picture; turning the pixels is a separate step,
 * orientedUpright.
 */
#include "platform/image/io/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/image/io/Codecs.h"
#include "platform/image/io/ColorManagement.h"
#include "platform/image/io/ImageProperties.h"

namespace img {
namespace {

// Data too short to hold the bytes at that offset does not match, so short or empty input needs no
// check by the caller.
bool startsWith(std::span<const std::uint8_t> d, std::initializer_list<std::uint8_t> bytes, std::size_t at = 0) {
  if (d.size() < at + bytes.size()) return false;
  return std::equal(bytes.begin(), bytes.end(), d.begin() + std::ptrdiff_t(at));
}

// Returns false so that it can stand before a comma: callers write the message and return
// std::nullopt in one statement.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Premultiplies and packs the picture into a bitmap (RGBA8, or float for 16 bits).
Bitmap toBitmap(const codecs::RawPicture& p) {
  if (p.bits == 16) {
    // Float keeps the precision of 16-bit samples, which 8-bit channels would lose.
    Bitmap b = Bitmap::make(p.width, p.height, PixelFormat::RGBAf, ColorSpace::SRGB);
    const auto* src = reinterpret_cast<const std::uint16_t*>(p.pixels.data());
    for (int y = 0; y < p.height; ++y) {
      float* row = reinterpret_cast<float*>(b.row(y));
      for (int x = 0; x < p.width; ++x) {
        const std::uint16_t* s = src + (std::size_t(y) * p.width + x) * 4;
        // Samples are brought to 0..1, and the colours are multiplied by alpha in the same step.
        const float a = s[3] / 65535.0f;
        for (int c = 0; c < 3; ++c) row[4 * x + c] = s[c] / 65535.0f * a;
        row[4 * x + 3] = a;
      }
    }
    return b;
  }
  // 8-bit pictures keep the decoder's memory: premultiplied in place and wrapped.
  const std::size_t rowBytes = std::size_t(p.width) * 4;
  // This writes through a const reference: the caller's pixels are premultiplied afterwards, so a
  // picture must not be passed here twice.
  std::uint8_t* pixels = const_cast<std::uint8_t*>(p.pixels.data());
  if (!p.premultiplied) {
    for (std::size_t i = 0; i < p.pixels.size(); i += 4) {
      const unsigned a = pixels[i + 3];
      if (a == 255) continue;
      // Adding 127 rounds to nearest: 201 at alpha 128 gives (25728 + 127) / 255 = 101, where
      // plain division would give 100.
      for (int c = 0; c < 3; ++c) pixels[i + c] = std::uint8_t((pixels[i + c] * a + 127) / 255);
    }
  }
  // The storage goes along because the bitmap outlives the RawPicture, which is local to
  // readImage.
  return Bitmap::wrap(pixels, p.width, p.height, rowBytes, PixelFormat::RGBA8, ColorSpace::SRGB, p.pixels.storage());
}

}  // namespace

namespace codecs {

// Takes 64-bit sizes and limits each side before multiplying, so the product cannot overflow. The
// limit of INT_MAX / 16 also lets a row of 16 bytes per pixel, as in a float RGBA bitmap, fit in
// an int.
std::string checkSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
  if (width <= 0 || height <= 0) return "the picture has no size";
  if (width > std::numeric_limits<int>::max() / 16 || height > std::numeric_limits<int>::max() / 16 ||
      width * height > maxPixels)
    return "the picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
  return {};
}

}  // namespace codecs

ImageFormat detectFormat(std::span<const std::uint8_t> d) {
  if (startsWith(d, {0xFF, 0xD8, 0xFF})) return ImageFormat::JPEG;
  if (startsWith(d, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::PNG;
  if (startsWith(d, {'I', 'I', 42, 0}) || startsWith(d, {'M', 'M', 0, 42})) return ImageFormat::TIFF;
  // The first four bytes hold the box's length, which varies, so the test starts at offset 4.
  if (startsWith(d, {'f', 't', 'y', 'p'}, 4)) {
    // heic, heix, mif1, msf1, avif... libheif decides whether it can read the brand.
    return ImageFormat::HEIF;
  }
  return ImageFormat::Unknown;
}

std::optional<DecodedImage> readImage(std::span<const std::uint8_t> data, std::string* error,
                                      const ReadOptions& options) {
  codecs::RawPicture picture;
  const ImageFormat format = detectFormat(data);
  std::string failure;
  switch (format) {
    case ImageFormat::JPEG: failure = codecs::decodeJpeg(data, options.maxPixels, picture); break;
    case ImageFormat::PNG: failure = codecs::decodePng(data, options.maxPixels, picture); break;
    case ImageFormat::TIFF: failure = codecs::decodeTiff(data, options.maxPixels, picture); break;
    case ImageFormat::HEIF: failure = codecs::decodeHeif(data, options.maxPixels, picture); break;
    case ImageFormat::Unknown: failure = data.empty() ? "the data is empty" : "not a JPEG, PNG, TIFF or HEIF file";
  }
  if (!failure.empty()) return fail(error, failure), std::nullopt;

  DecodedImage out;
  out.format = format;
  out.bitsPerComponent = picture.bits;
  // A decoder that already knows the orientation wins; 0 means that the EXIF data decides.
  out.orientation = picture.orientation ? picture.orientation : orientationOf(data);
  // Conversion has to come before toBitmap: it works on the decoder's RGBA or CMYK layout, and
  // toBitmap premultiplies and takes over the memory.
  out.profileName = codecs::convertToSrgb(picture);
  out.bitmap = toBitmap(picture);
  if (out.bitmap.empty()) return fail(error, "cannot allocate the picture"), std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> readFileBytes(const std::filesystem::path& file, std::string* error) {
  // Opened at the end so that tellg gives the file's size; the position goes back to the start
  // before reading.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return fail(error, "cannot open " + file.string()), std::nullopt;
  std::vector<std::uint8_t> bytes(std::size_t(in.tellg()));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
    return fail(error, "cannot read " + file.string()), std::nullopt;
  return bytes;
}

std::optional<DecodedImage> readImage(const std::filesystem::path& file, std::string* error,
                                      const ReadOptions& options) {
  // The bytes stay alive here until the call below is done with the span over them.
  const auto bytes = readFileBytes(file, error);
  if (!bytes) return std::nullopt;
  return readImage(std::span<const std::uint8_t>(*bytes), error, options);
}

// Orientation 1 and values outside 1 to 8 return the bitmap unchanged.
Bitmap orientedUpright(const Bitmap& bitmap, int orientation) {
  if (bitmap.empty() || orientation < 2 || orientation > 8) return bitmap;
  const int w = bitmap.width(), h = bitmap.height();
  const bool swaps = orientation >= 5;  // 5 to 8 turn a quarter
  Bitmap out = Bitmap::make(swaps ? h : w, swaps ? w : h, bitmap.format(), bitmap.colorSpace());
  const std::size_t px = bytesPerPixel(bitmap.format());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Where stored pixel (x, y) lands in the upright picture (EXIF orientation meanings).
      int ux = x, uy = y;
      switch (orientation) {
        case 2: ux = w - 1 - x; break;
        case 3: ux = w - 1 - x, uy = h - 1 - y; break;
        case 4: uy = h - 1 - y; break;
        case 5: ux = y, uy = x; break;
        // For a 4000 x 3000 picture the stored top left pixel (0, 0) lands at (2999, 0), the top
        // right corner of a 3000 x 4000 result.
        case 6: ux = h - 1 - y, uy = x; break;
        case 7: ux = h - 1 - y, uy = w - 1 - x; break;
        case 8: ux = y, uy = w - 1 - x; break;
      }
      // Pixels are copied as raw bytes, so the same loop serves each pixel format.
      std::memcpy(out.row(uy) + std::size_t(ux) * px, bitmap.row(y) + std::size_t(x) * px, px);
    }
  }
  return out;
}

}  // namespace img
