#pragma once
// A picture file opened for rendering before it has finished decoding. A JPEG that needs
// no colour conversion decodes on a thread of its own, top to bottom, and its bitmap is
// handed out at once: reading a row waits until that row is decoded, so a render that
// works down the picture runs alongside the decoder. Other pictures decode in full first,
// as readImage decodes them.
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/io/ImageFile.h"

namespace img {

class DecodingImage {
 public:
  // The picture, or nothing (and `error`) when the file cannot be read or decoding fails
  // before any row.
  static std::unique_ptr<DecodingImage> open(const std::filesystem::path& file, std::string* error = nullptr,
                                             const ReadOptions& options = {});
  // A picture decoded in full already.
  static std::unique_ptr<DecodingImage> decoded(DecodedImage image);
  DecodingImage(const DecodingImage&) = delete;
  DecodingImage& operator=(const DecodingImage&) = delete;
  ~DecodingImage() = default;  // the decoder's future waits for it

  const DecodedImage& image() const { return image_; }

  // Waits for the last row. Then "" or the decoder's error; after an error the rows from
  // the failure on are transparent black, and a render of them must not be kept.
  std::string finish();

 private:
  DecodingImage() = default;

  std::vector<std::uint8_t> bytes_;  // read by the decoder until it ends
  DecodedImage image_;
  std::string failure_;
  std::future<std::string> decoding_;  // last: destroyed (waited for) first
};

}  // namespace img
