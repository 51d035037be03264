#pragma once
// Converting rows between stored pixels (8-bit or float, premultiplied, in a colour
// space) and the working values of a render.
#include <cstddef>
#include <cstdint>

#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"

namespace img::engine {

// Stored pixels -> working values. In a linear working space sRGB pixels are decoded;
// device RGB takes the stored numbers as they are.
void decodeRow(const std::uint8_t* src, PixelFormat format, ColorSpace space, WorkingSpace working, float* dst,
               std::size_t n);

// Working values -> stored pixels: alpha clamped to [0, 1], colour to [0, alpha] where
// the format cannot hold more (8-bit), encoded into `space` from a linear working space.
void encodeRow(const float* src, std::size_t n, WorkingSpace working, PixelFormat format, ColorSpace space,
               std::uint8_t* dst);

}  // namespace img::engine
