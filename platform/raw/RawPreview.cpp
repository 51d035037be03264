#include <libraw/libraw.h>

#include "platform/raw/RawDecoder.h"

namespace raw {

std::optional<std::vector<std::uint8_t>> embeddedJpeg(std::span<const std::uint8_t> data) {
  auto lr = std::make_unique<LibRaw>();
  if (lr->open_buffer(const_cast<std::uint8_t*>(data.data()), data.size()) != LIBRAW_SUCCESS) return std::nullopt;
  if (lr->unpack_thumb() != LIBRAW_SUCCESS || lr->imgdata.thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG) return std::nullopt;
  const auto& thumb = lr->imgdata.thumbnail;
  if (!thumb.thumb || thumb.tlength == 0) return std::nullopt;
  return std::vector<std::uint8_t>(thumb.thumb, thumb.thumb + thumb.tlength);
}

}  // namespace raw
