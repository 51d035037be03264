/*
 * Turns a RAW file into an upright preview bitmap. The JPEG stored in the file is tried first; if
 * it is absent or does not decode, the RAW data itself is developed in linear light and rendered
 * to 8-bit sRGB. File facts are read before the bytes, and without them nothing is returned.
 */
#include <libraw/libraw.h>

#include "platform/image/Context.h"
#include "platform/image/io/ImageFile.h"
#include "platform/raw/RawDecoder.h"

namespace raw {

std::optional<std::vector<std::uint8_t>> embeddedJpeg(std::span<const std::uint8_t> data) {
  // LibRaw reads from the caller's buffer without copying it, so data must stay alive as long as
  // lr.
  auto lr = std::make_unique<LibRaw>();
  if (lr->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size()) != LIBRAW_SUCCESS) return std::nullopt;
  if (lr->unpack_thumb() != LIBRAW_SUCCESS || lr->imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG) return std::nullopt;
  const auto& thumb = lr->imgdata.thumbnail;
  if (!thumb.thumb || thumb.tlength == 0) return std::nullopt;
  // The thumbnail memory belongs to lr and goes with it on return, hence the copy.
  return std::vector<std::uint8_t>(thumb.thumb, thumb.thumb + thumb.tlength);
}

std::optional<img::Bitmap> rawPreviewPicture(const std::string& path, std::string* error) {
  const auto facts = rawFileFacts(path, error);
  const auto bytes = facts ? img::readFileBytes(path, error) : std::nullopt;
  if (!bytes) return std::nullopt;
  if (const auto jpeg = embeddedJpeg(*bytes)) {
    if (const auto decoded = img::readImage(*jpeg)) {
      // The camera's JPEG is usually stored as the sensor saw it, the turn left to the RAW.
      return img::orientedUpright(decoded->bitmap, decoded->orientation != 1 ? decoded->orientation : facts->orientation);
    }
  }
  const auto decoder = RawDecoderFilter::make(*bytes, error);
  if (!decoder) return std::nullopt;
  const img::Image developed = decoder->outputImage();
  img::ContextOptions linear;
  linear.workingSpace = img::WorkingSpace::LinearSRGB;
  return img::Context(linear).render(developed, developed.extent(), img::PixelFormat::RGBA8, img::ColorSpace::SRGB, error);
}

}  // namespace raw
