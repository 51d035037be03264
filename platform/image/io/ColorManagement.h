#pragma once
// Converting decoded pictures into sRGB with lcms2.
#include <string>
#include <vector>

#include "platform/image/io/Codecs.h"

namespace img::codecs {

// The profile's description ("" when it cannot be read).
std::string profileDescription(const std::vector<std::uint8_t>& icc);

// Brings `picture` (RGBA or CMYK, 8 or 16 bits) into sRGB RGBA in place; returns the
// name of the profile it came from ("" for none). Pictures already in sRGB are left.
std::string convertToSrgb(RawPicture& picture);
// Whether convertToSrgb would leave the pixels of a picture with this header as they are.
bool alreadySrgb(const RawPicture& picture);

// An sRGB ICC profile, for embedding in written files.
std::vector<std::uint8_t> srgbProfile();

}  // namespace img::codecs
