// HEIC/HEIF through libheif: the primary image, 8-bit or deeper (10-bit phone photos),
// with its ICC profile or its nclx colour description. libheif applies the container's
// rotation and mirroring, so the pixels come out upright.
#include <cstring>
#include <algorithm>
#include <memory>

#include <libheif/heif.h>

#include "platform/image/io/Codecs.h"

namespace img::codecs {
namespace {

// libheif's message may be null, which std::string must not be given.
std::string heifError(const heif_error& e) { return std::string("HEIF: ") + (e.message ? e.message : "error"); }

}  // namespace

// Checks the size from the image handle first, then collects the colour description, and only then
// decodes and copies the pixels. `out` may be partly filled when an error text comes back.
std::string decodeHeif(std::span<const std::uint8_t> data, std::int64_t maxPixels, RawPicture& out) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  // libheif reads straight from `data` here, so the bytes must stay in place as long as the
  // context does; the context ends with this function.
  heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr);
  if (e.code != heif_error_Ok) return heifError(e);
  if (heif_context_get_number_of_top_level_images(context.get()) == 0) return "HEIF: the container holds no image";
  heif_image_handle* rawHandle = nullptr;
  e = heif_context_get_primary_image_handle(context.get(), &rawHandle);
  if (e.code != heif_error_Ok) return heifError(e);
  std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle, heif_image_handle_release);

  const int width = heif_image_handle_get_width(handle.get()), height = heif_image_handle_get_height(handle.get());
  if (std::string tooLarge = checkSize(width, height, maxPixels); !tooLarge.empty()) return tooLarge;
  const int lumaBits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = lumaBits > 8;

  // An ICC profile takes precedence; the nclx description is asked for only when there is none.
  if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(handle.get()); size > 0) {
    out.iccProfile.resize(size);
    // A failed read would leave a buffer of meaningless bytes, so it is emptied and the picture
    // counts as having no profile.
    if (heif_image_handle_get_raw_color_profile(handle.get(), out.iccProfile.data()).code != heif_error_Ok)
      out.iccProfile.clear();
  } else {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle.get(), &nclx).code == heif_error_Ok && nclx) {
      // convertToSrgb acts on the value 12, which it treats as Display P3.
      out.nclxPrimaries = int(nclx->color_primaries);
      heif_nclx_color_profile_free(nclx);
    }
  }

  heif_image* rawImage = nullptr;
  // Asking for interleaved RGB with alpha leaves the YCbCr conversion to libheif and gives one
  // plane in RawPicture's channel order.
  e = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                        deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA, nullptr);
  if (e.code != heif_error_Ok) return heifError(e);
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane) return "HEIF: the decoded image has no pixels";
  // The buffer is sized from the decoded image, not from the handle, so that it matches the plane
  // being copied.
  out.width = heif_image_get_width(image.get(), heif_channel_interleaved);
  out.height = heif_image_get_height(image.get(), heif_channel_interleaved);
  out.bits = deep ? 16 : 8;
  // Any value but 0 stops readImage from taking the EXIF orientation, which would turn the picture
  // a second time.
  out.orientation = 1;  // already upright
  const std::size_t rowBytes = std::size_t(out.width) * 4 * (out.bits / 8);
  out.pixels.resize(rowBytes * std::size_t(out.height));
  // The plane's rows may be padded up to `stride`, while RawPicture's rows are packed tightly, so
  // each row is copied on its own.
  for (int y = 0; y < out.height; ++y) std::memcpy(out.pixels.data() + rowBytes * y, plane + std::size_t(stride) * y, rowBytes);
  if (deep) {
    // Scale the stored bit depth (10 or 12) up to the full 16-bit range.
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    auto* p = reinterpret_cast<std::uint16_t*>(out.pixels.data());
    // For 10 bits the factor is 65535 / 1023, about 64.06: 512 becomes 32800. The top value 1023
    // reaches 65535.5 with the rounding half, and the limit below brings it back to 65535. A range
    // of 16 bits needs no scaling.
    const double scale = bits > 0 && bits < 16 ? 65535.0 / double((1 << bits) - 1) : 1.0;
    if (scale != 1.0)
      for (std::size_t i = 0; i < out.pixels.size() / 2; ++i) p[i] = std::uint16_t(std::min(65535.0, p[i] * scale + 0.5));
  }
  return {};
}

}  // namespace img::codecs
