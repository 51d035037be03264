// JPEG through libjpeg-turbo: colour, greyscale and CMYK/YCCK, with the embedded ICC profile.
#include <algorithm>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which needs FILE and size_t
#include <cstring>
#include <functional>
#include <optional>

#include <jpeglib.h>

#include "platform/image/PixelMemory.h"
#include "platform/image/io/Codecs.h"

namespace img::codecs {
namespace {

// libjpeg reports errors by calling error_exit; we jump back out of the library.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

void onMessage(j_common_ptr, int) {}  // warnings (a premature end, say) are not errors

// Adobe's marker says whether CMYK values are stored inverted.
bool adobeInverted(jpeg_decompress_struct& jpeg) { return jpeg.saw_Adobe_marker != 0; }

// The rows as they decode, a few at a time, into the memory `start` gives. `faulting`
// lives in the caller's frame, out of the jump's reach: it is destroyed, and its thread
// stopped, after a failure as after success.
std::string decodeRowsInto(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& header,
                           const JpegRowsStart& start, const std::function<void(int)>& arrived,
                           std::optional<PagesFaultedIn>& faulting) {
  jpeg_decompress_struct jpeg{};
  ErrorManager errors{};
  jpeg.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  // Everything that must be released after a jump lives outside the jump's reach.
  std::string failure;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&jpeg);
    return std::string("JPEG: ") + errors.message;
  }
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&jpeg, JPEG_APP0 + 2, 0xFFFF);  // ICC profile chunks
  jpeg_read_header(&jpeg, TRUE);
  failure = checkSize(jpeg.image_width, jpeg.image_height, maxPixels);
  if (!failure.empty()) {
    jpeg_destroy_decompress(&jpeg);
    return failure;
  }
  JOCTET* icc = nullptr;
  unsigned int iccLength = 0;
  if (jpeg_read_icc_profile(&jpeg, &icc, &iccLength)) {
    header.iccProfile.assign(icc, icc + iccLength);
    std::free(icc);
  }
  header.cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
  header.adobeInverted = header.cmyk && adobeInverted(jpeg);
  header.width = static_cast<int>(jpeg.image_width);
  header.height = static_cast<int>(jpeg.image_height);
  header.bits = 8;
  header.premultiplied = true;  // JPEG has no alpha: every pixel is opaque, so already premultiplied
  std::uint8_t* pixels = start(header);
  if (!pixels) {
    jpeg_destroy_decompress(&jpeg);
    return {};
  }
  jpeg.out_color_space = header.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&jpeg);
  const std::size_t rowBytes = static_cast<std::size_t>(header.width) * 4;
  faulting.emplace(pixels, rowBytes * static_cast<std::size_t>(header.height));
  constexpr int kBatch = 16;
  JSAMPROW rows[kBatch];
  while (jpeg.output_scanline < jpeg.output_height) {
    const int first = static_cast<int>(jpeg.output_scanline);
    const int count = std::min(kBatch, header.height - first);
    for (int i = 0; i < count; ++i) rows[i] = pixels + static_cast<std::size_t>(first + i) * rowBytes;
    int done = first;
    while (done < first + count)
      done += static_cast<int>(jpeg_read_scanlines(&jpeg, rows + (done - first), JDIMENSION(first + count - done)));
    arrived(done);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return {};
}

}  // namespace

std::string decodeJpegRows(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& header,
                           const JpegRowsStart& start, const std::function<void(int)>& arrived) {
  std::optional<PagesFaultedIn> faulting;
  return decodeRowsInto(data, maxPixels, header, start, arrived, faulting);
}

std::string decodeJpeg(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out) {
  const auto whole = [&](const RawPicture&) {
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    return out.pixels.data();
  };
  return decodeJpegRows(data, maxPixels, out, whole, [](int) {});
}

}  // namespace img::codecs
