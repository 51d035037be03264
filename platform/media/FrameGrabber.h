#pragma once
// Single frames for thumbnails: the first frame at or after a time, as a BGRA pixel buffer.
#include <optional>
#include <string>

#include "platform/image/Bitmap.h"
#include "platform/media/Asset.h"

namespace media {

// Nothing (and `error`) when the asset has no video or no frame at or after `seconds`.
std::optional<img::Bitmap> copyFrameAtTime(const Asset& asset, double seconds, std::string* error = nullptr);

}  // namespace media
