// PNG through libpng: every colour type and depth expanded to RGBA; 16-bit kept.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "platform/image/io/Codecs.h"

namespace img::codecs {
namespace {

// Everything the decoding needs lives here, created before libpng can jump out, so an
// error in the middle of the picture frees it all as the function returns.
struct Reader {
  std::span<const std::uint8_t> data;
  // The next unread byte; readBytes moves it on after each copy and it never passes data.size().
  std::size_t offset = 0;
  std::string message;
  // Pointers into the caller's out.pixels, good only while that vector keeps its size.
  std::vector<png_bytep> rows;
};

void readBytes(png_structp png, png_bytep into, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return, so a short file never reaches the copy below.
  if (r->offset + length > r->data.size()) png_error(png, "the file is cut short");
  std::memcpy(into, r->data.data() + r->offset, length);
  r->offset += length;
}

void onError(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reader*>(png_get_error_ptr(png));
  // The text is kept in the Reader because the jump abandons libpng's own frames; decodePng puts
  // it in its result.
  r->message = message;
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

std::string decodePng(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out) {
  Reader reader;
  reader.data = data;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
  if (!png) return "PNG: cannot start the decoder";
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return "PNG: cannot start the decoder";
  }
  // Errors from the calls below land here. By then `out` may already hold a profile, a size or
  // some rows, so a caller must not use it after a failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "PNG: " + reader.message;
  }
  png_set_read_fn(png, &reader, readBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // The header alone gives the size, so an oversized picture is refused before its pixels are
  // allocated.
  const std::string tooLarge = checkSize(width, height, maxPixels);
  if (!tooLarge.empty()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return tooLarge;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  // libpng owns the profile's memory and frees it with `info`, hence the copy.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) == PNG_INFO_iCCP)
    out.iccProfile.assign(profile, profile + profileLength);

  const int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  png_set_expand(png);  // palette and low-depth grey to 8 bits, tRNS to alpha
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Pictures without alpha become opaque. Where tRNS has already given an alpha channel, libpng
  // adds no second one.
  if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, depth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  if (depth == 16) png_set_swap(png);  // PNG stores big-endian; we want native order
  png_set_interlace_handling(png);
  // Must follow all the transformations: from here png_get_rowbytes describes the expanded rows.
  png_read_update_info(png, info);

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.bits = depth == 16 ? 16 : 8;
  // Four channels of one or two bytes: 100 pixels take 400 bytes at 8 bits and 800 at 16.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4 * (out.bits / 8);
  // libpng writes rows of its own computed length, so a mismatch with the buffer's stride would
  // overrun it.
  if (png_get_rowbytes(png, info) != rowBytes) {
    png_destroy_read_struct(&png, &info, nullptr);
    return "PNG: unexpected row layout";
  }
  out.pixels.resize(rowBytes * height);
  reader.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) reader.rows[y] = out.pixels.data() + rowBytes * y;
  png_read_image(png, reader.rows.data());
  // Reads the chunks after the pixels; a file cut short there fails too, though its picture is
  // complete.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return {};
}

}  // namespace img::codecs
