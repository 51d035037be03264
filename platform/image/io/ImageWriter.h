#pragma once
// Writing bitmaps as JPEG, PNG or TIFF files, with a properties dictionary and an sRGB
// profile embedded. Files are written whole to a temporary name and renamed into place,
// so a failed write never leaves a half file under the final name.
#include <filesystem>
#include <functional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/image/Context.h"
#include "platform/image/io/ImageProperties.h"

namespace img {

enum class WriteFormat { JPEG, PNG, TIFF };

struct WriteOptions {
  double quality = 0.9;             // JPEG, 0.0 to 1.0
  bool optimizeForSharing = false;  // JPEG: sRGB with its profile embedded (always so here)
  int tiffCompression = 5;          // TIFF compression code; 4 (two-level fax) on colour becomes 5 (LZW)
  int pngCompressionLevel = 6;      // PNG: zlib's 0 (stored, unfiltered: scratch files read back at once) to 9
};

bool writeImage(const Bitmap& bitmap, const std::filesystem::path& file, WriteFormat format,
                const Properties& properties, const WriteOptions& options = {}, std::string* error = nullptr);

// A JPEG whose rows arrive in bands while the picture is made: `produce` runs on the
// calling thread and hands RGBA8 sRGB bands of `width` pixels, from the top, to the
// `deliver` it is given (false when the encoder has stopped); the encoder takes them on a
// thread of its own as they come, so encoding overlaps making and no bitmap of the whole
// picture is needed. Temporary name, properties and failures as for writeImage.
using BandProducer = std::function<bool(const Context::BandDelivery& deliver, std::string* error)>;
bool writeJpegBands(int width, int height, const BandProducer& produce, const std::filesystem::path& file,
                    const Properties& properties, const WriteOptions& options = {}, std::string* error = nullptr);

// `image` rendered through `context` over its extent and written as a JPEG by
// writeJpegBands, in bands of a few tile rows. `keep`, when given, is asked after the
// last band whether the render is sound (its source may fail after the render began);
// false (with its reason) leaves `file` as it was.
using RenderCheck = std::function<bool(std::string* why)>;
bool writeRenderedJpeg(const Context& context, const Image& image, const std::filesystem::path& file,
                       const Properties& properties, const WriteOptions& options = {}, std::string* error = nullptr,
                       const RenderCheck& keep = {});

}  // namespace img
