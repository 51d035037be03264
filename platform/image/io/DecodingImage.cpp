#include "platform/image/io/DecodingImage.h"

#include <cstring>
#include <optional>

#include "platform/image/RowArrival.h"
#include "platform/image/io/Codecs.h"
#include "platform/image/io/ColorManagement.h"
#include "platform/image/io/ImageProperties.h"

namespace img {
namespace {

// What the decoder's thread hands back once the header is read: the picture whose rows
// are arriving, or nothing when it stopped (an error, or a picture to decode in full).
using Handover = std::promise<std::optional<DecodedImage>>;

std::string decodeAlongside(std::span<const std::uint8_t> bytes, std::int64_t maxPixels,
                            const std::shared_ptr<Handover>& handover) {
  std::shared_ptr<RowArrival> arrival;
  std::uint8_t* pixels = nullptr;
  std::size_t rowBytes = 0;
  int rows = 0, height = 0;
  bool answered = false;  // the caller waits for exactly one answer, whatever happens
  const auto answer = [&](std::optional<DecodedImage> image) {
    answered = true;
    handover->set_value(std::move(image));
  };
  const auto start = [&](const codecs::RawPicture& header) -> std::uint8_t* {
    Bitmap target = codecs::alreadySrgb(header)
                        ? Bitmap::makeForOverwrite(header.width, header.height, PixelFormat::RGBA8, ColorSpace::SRGB)
                        : Bitmap();
    if (target.empty()) {
      answer(std::nullopt);
      return nullptr;
    }
    pixels = target.data();  // before the bitmap waits for its rows
    rowBytes = target.rowBytes();
    height = header.height;
    arrival = std::make_shared<RowArrival>(height);
    DecodedImage image;
    image.bitmap = Bitmap::arriving(std::move(target), arrival);
    image.profileName = codecs::profileDescription(header.iccProfile);
    image.bitsPerComponent = 8;
    image.format = ImageFormat::JPEG;
    answer(std::move(image));
    return pixels;
  };
  codecs::RawPicture header;
  std::string failure;
  try {
    failure = codecs::decodeJpegRows(bytes, maxPixels, header, start, [&](int n) {
      rows = n;
      arrival->arrived(n);
    });
  } catch (const std::exception& e) {  // out of memory, say: the caller and the readers still need an end
    failure = std::string("JPEG: ") + e.what();
  }
  if (!answered) answer(std::nullopt);
  if (arrival) {
    // Readers must never wait for rows that will not come, nor read stale memory.
    if (rows < height) std::memset(pixels + std::size_t(rows) * rowBytes, 0, std::size_t(height - rows) * rowBytes);
    arrival->complete();
  }
  return failure;
}

}  // namespace

std::unique_ptr<DecodingImage> DecodingImage::open(const std::filesystem::path& file, std::string* error,
                                                   const ReadOptions& options) {
  auto bytes = readFileBytes(file, error);
  if (!bytes) return nullptr;
  std::unique_ptr<DecodingImage> picture(new DecodingImage);
  picture->bytes_ = std::move(*bytes);
  const std::span<const std::uint8_t> data(picture->bytes_);
  if (detectFormat(data) == ImageFormat::JPEG) {
    auto handover = std::make_shared<Handover>();
    auto handed = handover->get_future();
    picture->decoding_ = std::async(std::launch::async, decodeAlongside, data, options.maxPixels, handover);
    if (std::optional<DecodedImage> arriving = handed.get()) {
      picture->image_ = std::move(*arriving);
      picture->image_.orientation = orientationOf(data);
      return picture;
    }
    // Stopped at the header: a failure, or a picture that needs converting first.
    if (std::string failure = picture->decoding_.get(); !failure.empty()) {
      if (error) *error = failure;
      return nullptr;
    }
  }
  auto decoded = readImage(data, error, options);
  if (!decoded) return nullptr;
  picture->image_ = std::move(*decoded);
  return picture;
}

std::unique_ptr<DecodingImage> DecodingImage::decoded(DecodedImage image) {
  std::unique_ptr<DecodingImage> picture(new DecodingImage);
  picture->image_ = std::move(image);
  return picture;
}

std::string DecodingImage::finish() {
  if (decoding_.valid()) failure_ = decoding_.get();
  return failure_;
}

}  // namespace img
