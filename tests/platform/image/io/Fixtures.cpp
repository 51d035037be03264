/*
 * Builds small picture files in memory by driving libpng, libjpeg, libtiff, libheif and Little CMS
 * directly, and reads tags back through the exiftool program. The picture makers other than the
 * palette one fill their samples from the same `pattern` function, so a test can work out what a
 * decoded pixel should be without keeping a reference picture. PNG and JPEG are encoded straight
 * into memory, while TIFF and HEIC go through a temporary file that is read back before its folder
 * is removed. A profile from `rgbProfile` can be handed to `png` or `jpeg` for embedding.
 */
#include "tests/platform/image/io/Fixtures.h"

#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "tests/support/TempDir.h"

namespace io_fixtures {
namespace fs = std::filesystem;

// Stream buffer iterators take the bytes as they are, white space included. A file that cannot be
// opened gives an empty result, not an error.
Bytes readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Smooth, as photographs are, so that lossy codecs keep it close.
double pattern(int x, int y, int c) { return double((x * 4 + y * 2 + c * 30) % 256) / 255.0; }

namespace {

// libpng calls this many times for one picture, with pieces of any length, so each piece is
// appended. The io pointer is the vector given to `png_set_write_fn`, which must outlive the
// writing.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but a function has to be given: with a null one libpng falls back to
// its default, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

}  // namespace

// The depth must be 8 or 16, since samples are laid out in whole bytes. The channel count is not
// passed in but asked of libpng once the header is set: 1 for grey, 2 with alpha, 3 for RGB, 4 for
// RGBA.
Bytes png(int width, int height, int bitDepth, int colorType, const Bytes& icc) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendToVector, flushNothing);
  png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The profile has to be set before `png_write_info`, which writes the chunks that precede the
  // pixels.
  if (!icc.empty()) png_set_iCCP(png, info, "test", 0, icc.data(), png_uint_32(icc.size()));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info), bytes = bitDepth / 8;
  Bytes row(std::size_t(width) * channels * bytes);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const double v = pattern(x, y, c);
        if (bytes == 2) {
          // PNG stores 16-bit samples high byte first. For pixel (5, 3), channel 0, the pattern is
          // 26/255, so w is 6682, or 0x1A1A, and both bytes are 0x1A.
          const int w = int(v * 65535 + 0.5);
          row[(std::size_t(x) * channels + c) * 2] = std::uint8_t(w >> 8);
          row[(std::size_t(x) * channels + c) * 2 + 1] = std::uint8_t(w & 0xFF);
        } else {
          row[std::size_t(x) * channels + c] = std::uint8_t(v * 255 + 0.5);
        }
      }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes paletteGreyPng() {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendToVector, flushNothing);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
  png_set_PLTE(png, info, palette, 2);
  png_byte alpha[2] = {255, 128};
  // Alpha values pair with palette entries by index, so entry 1, blue, gets 128. The pixels below
  // are indices into that palette, not colours.
  png_set_tRNS(png, info, alpha, 2, nullptr);
  png_write_info(png, info);
  png_byte row[2] = {0, 1};
  png_write_row(png, row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A component count other than 1 or 4 is taken as RGB, so it must then be 3. `adobeMarker` matters
// for four components only; the samples are the same with and without it, and a reader is left to
// tell the two apart by the marker.
Bytes jpeg(int width, int height, int components, bool adobeMarker, bool progressive, const Bytes& iccProfile) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // The standard error handler prints its message and exits the process, so a mistake in the
  // settings below ends the whole test run.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, the library allocates one and enlarges it as needed. The caller owns it
  // afterwards, hence the `free` at the end.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. They also reset quality,
  // markers and scan layout, so the changes to those must follow. For CMYK the default is to write
  // the Adobe marker, which is why false has to be set explicitly.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (components == 4) c.write_Adobe_marker = adobeMarker;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // libjpeg takes extra markers only between the start of compression and the first scanline.
  if (!iccProfile.empty()) jpeg_write_icc_profile(&c, iccProfile.data(), unsigned(iccProfile.size()));
  Bytes row(std::size_t(width) * components);
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < components; ++k) row[std::size_t(x) * components + k] = std::uint8_t(pattern(x, y, k) * 255);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // `buffer` and `size` are final only after `jpeg_finish_compress`, so the copy is taken here,
  // before the buffer is freed.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return out;
}

// Walks the file for FF DA, the marker that opens a scan. Two length bytes follow it, so offset 4
// is the scan's component count. `++scans` runs only on a match, and a file with fewer than three
// scans would come back unchanged.
Bytes jpegBrokenAfterItsHeader(int width, int height) {
  Bytes file = jpeg(width, height, 3, false, true);
  int scans = 0;
  for (std::size_t i = 0; i + 4 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA && ++scans == 3) {
      file[i + 4] = 9;  // nine components in a three-component picture
      break;
    }
  return file;
}

Bytes tiff(int width, int height, int bits, bool tiled, int compression) {
  testing_support::TempDir dir;
  const fs::path file = dir / "fixture.tif";
  TIFF* t = TIFFOpen(file.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  const int bytes = bits / 8;
  // The 16-bit value is copied in the machine's own byte order, which is what libtiff expects and
  // records in the header. `memcpy` avoids any demand on the alignment of `into`.
  const auto value = [&](int x, int y, int c, std::uint8_t* into) {
    const double v = pattern(x, y, c);
    if (bytes == 2) {
      const std::uint16_t w = std::uint16_t(v * 65535 + 0.5);
      std::memcpy(into, &w, 2);
    } else {
      *into = std::uint8_t(v * 255 + 0.5);
    }
  };
  if (tiled) {
    // TIFF requires tile sides to be multiples of 16.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    Bytes tile(16 * 16 * 3 * std::size_t(bytes));
    for (int ty = 0; ty < height; ty += 16)
      for (int tx = 0; tx < width; tx += 16) {
        // Tiles are written at full size even where they overhang the picture: 33 x 17 takes 3 x 2
        // tiles, and the last column holds one pixel column. Clearing keeps the previous tile's
        // pixels out of the overhang.
        std::fill(tile.begin(), tile.end(), 0);
        // Samples are placed relative to the tile's corner. Pixel (20, 3) lies in the tile at tx =
        // 16, so its 8-bit red goes to (3 * 16 + 4) * 3 = 156.
        for (int y = ty; y < std::min(height, ty + 16); ++y)
          for (int x = tx; x < std::min(width, tx + 16); ++x)
            for (int c = 0; c < 3; ++c) value(x, y, c, &tile[((std::size_t(y - ty) * 16 + (x - tx)) * 3 + c) * bytes]);
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    Bytes row(std::size_t(width) * 3 * bytes);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) value(x, y, c, &row[(std::size_t(x) * 3 + c) * bytes]);
      TIFFWriteScanline(t, row.data(), y, 0);
    }
  }
  // Closing writes the directory that makes the file readable, so it must come before `readAll`.
  TIFFClose(t);
  return readAll(file);
}

// Failures to find an encoder, to encode or to write all end in an empty result, which callers
// have to check before using it.
Bytes heic(int width, int height, int bits) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
    heif_context_free(context);
    return {};
  }
  heif_encoder_set_lossy_quality(encoder, 95);
  heif_image* image = nullptr;
  const bool deep = bits > 8;
  heif_image_create(width, height, heif_colorspace_RGB, deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB,
                    &image);
  heif_image_add_plane(image, heif_channel_interleaved, width, height, bits);
  // libheif may pad its rows, so they are addressed by the stride it reports and not by width
  // times pixel size.
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const double v = pattern(x, y, c);
        if (deep) {
          // Scaled to the real depth, not to 16 bits: at 10 bits full scale is 1023, so a pattern
          // of 26/255 becomes 104.
          const std::uint16_t w = std::uint16_t(v * ((1 << bits) - 1) + 0.5);
          std::memcpy(plane + std::size_t(y) * stride + (std::size_t(x) * 3 + c) * 2, &w, 2);
        } else {
          plane[std::size_t(y) * stride + std::size_t(x) * 3 + c] = std::uint8_t(v * 255 + 0.5);
        }
      }
  heif_image_handle* handle = nullptr;
  // The handle is set only when encoding succeeds, so it is released inside the branch below,
  // while the image, encoder and context are released either way.
  const heif_error e = heif_context_encode_image(context, image, encoder, nullptr, &handle);
  Bytes out;
  if (e.code == heif_error_Ok) {
    testing_support::TempDir dir;
    const fs::path file = dir / "fixture.heic";
    if (heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok) out = readAll(file);
    heif_image_handle_release(handle);
  }
  heif_image_release(image);
  heif_encoder_release(encoder);
  heif_context_free(context);
  return out;
}

Bytes rgbProfile(double rx, double ry, double gx, double gy, double bx, double by, const char* description) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{rx, ry, 1.0}, {gx, gy, 1.0}, {bx, by, 1.0}};
  // Little CMS curve type 4: ((x + 0.055) / 1.055) ^ 2.4 from 0.04045 upwards and x / 12.92 below
  // it. An input of 0.5 gives about 0.214.
  const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
  // All three channels share one curve object, so it is freed once, after the profile is closed.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", description);
  // The profile keeps its own copy of the text, so `text` can be freed straight after. This
  // description is the name the tests expect back as `profileName`.
  cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  // The first save, without a buffer, only reports the size needed; the second fills the vector.
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  Bytes out(size);
  cmsSaveProfileToMem(p, out.data(), &size);
  cmsCloseProfile(p);
  cmsFreeToneCurve(curve);
  return out;
}

std::string exiftool(const fs::path& file) {
  const std::string command = "exiftool -j -n -a " + file.string() + " 2>/dev/null";
  // The pipe is closed on every way out, and the deleter is not run for a null pipe. Errors from
  // exiftool are discarded, so if it is not installed the result is simply empty.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

}  // namespace io_fixtures
