#pragma once
// SIMD paths of the pixel conversions, with their plain references beside them.
#include <cstddef>
#include <cstdint>

namespace img::engine {

// 8-bit RGBA or BGRA to working values without colour conversion (a division by 255).
void decodeDeviceRow8(const std::uint8_t* src, std::size_t n, bool bgra, float* dst);
void decodeDeviceRow8Scalar(const std::uint8_t* src, std::size_t n, bool bgra, float* dst);

// Working values to 8-bit without colour conversion: alpha clamped to [0, 1], colour to
// [0, alpha] (unpremultiplied colour clamped to [0, 1]), rounded to nearest.
void encodeDeviceRow8(const float* src, std::size_t n, bool bgra, std::uint8_t* dst);
void encodeDeviceRow8Scalar(const float* src, std::size_t n, bool bgra, std::uint8_t* dst);

}  // namespace img::engine
