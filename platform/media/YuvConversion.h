#pragma once
// 8-bit BGRA (full range, BT.709 primaries) to 8-bit 4:2:0 Y'CbCr in BT.709's video range,
// as the H.264 and HEVC encoders take their pictures. Each chroma sample is the average of
// its 2 x 2 block of pixels (centred between them). And back from 8-bit 4:4:4 Y'CbCr in
// any matrix and range to BGRA, for decoded pictures already scaled in YUV. All
// arithmetic is in 16-bit fixed point on integers, so the fast paths and the per-pixel
// definitions agree to the bit.
#include <cstddef>
#include <cstdint>

namespace media {

struct YuvPlanes {
  std::uint8_t* y;
  std::uint8_t* cb;
  std::uint8_t* cr;
  std::ptrdiff_t yStride, cbStride, crStride;
};

// A picture of width x height (alpha is ignored); an odd last row or column is paired with
// itself.
void bgraToYuv420(const std::uint8_t* bgra, std::size_t rowBytes, int width, int height, const YuvPlanes& out);

// The definition, one pixel pair at a time: rows `row0` and `row1` (the same row for an odd
// last row), columns [first, width).
void bgraToYuv420RowsScalar(const std::uint8_t* row0, const std::uint8_t* row1, int width, std::uint8_t* y0,
                            std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr, int first = 0);

// Y'CbCr to R'G'B' in 16-bit fixed point: a channel is (y·(Y' − yOffset) + k·(C − 128) +
// 2^15) >> 16, clamped to [0, 255].
struct YuvToRgbMatrix {
  std::int32_t yOffset, y, crR, cbG, crG, cbB;
};
// For the matrix with luma weights `kr` and `kb` (BT.709: 0.2126, 0.0722), in video range
// (Y' 16-235, chroma 16-240) or full range.
YuvToRgbMatrix yuvToRgbMatrix(double kr, double kb, bool fullRange);

struct ConstYuvPlanes {
  const std::uint8_t* y;
  const std::uint8_t* cb;
  const std::uint8_t* cr;
  std::ptrdiff_t yStride, cbStride, crStride;
};

// A 4:4:4 picture of width x height to opaque BGRA.
void yuv444ToBgra(const ConstYuvPlanes& in, int width, int height, const YuvToRgbMatrix& m, std::uint8_t* bgra,
                  std::size_t rowBytes);

// The definition, one pixel at a time: columns [first, width) of one row.
void yuv444ToBgraRowScalar(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                           const YuvToRgbMatrix& m, std::uint8_t* bgra, int first = 0);

namespace yuv {
// Y' = (kYR·R + kYG·G + kYB·B + kYBias) >> 16 with 16 the black level; a chroma sample is
// (k·ΣR + k·ΣG + k·ΣB + kCBias) >> 18 over the four sums of its block.
constexpr std::int32_t fixed16(double v) { return std::int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1 - kKr - kKb;
constexpr double kLuma = 219.0 / 255.0, kChroma = 224.0 / 255.0;
constexpr std::int32_t kYR = fixed16(kLuma * kKr), kYG = fixed16(kLuma * kKg), kYB = fixed16(kLuma * kKb);
constexpr std::int32_t kYBias = (16 << 16) + (1 << 15);
constexpr double kCbScale = kChroma / (2 * (1 - kKb)), kCrScale = kChroma / (2 * (1 - kKr));
constexpr std::int32_t kCbR = fixed16(-kKr * kCbScale), kCbG = fixed16(-kKg * kCbScale), kCbB = fixed16((1 - kKb) * kCbScale);
constexpr std::int32_t kCrR = fixed16((1 - kKr) * kCrScale), kCrG = fixed16(-kKg * kCrScale), kCrB = fixed16(-kKb * kCrScale);
constexpr std::int32_t kCBias = (128 << 18) + (1 << 17);
}  // namespace yuv

}  // namespace media
