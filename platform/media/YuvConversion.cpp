/*
 * Turns two pixel rows into two luma rows and one row of each chroma; the vector path calls it for
 * leftover columns.
 */
#include "platform/media/YuvConversion.h"

namespace media {

void bgraToYuv420RowsScalar(const std::uint8_t* row0, const std::uint8_t* row1, int width, std::uint8_t* y0,
                            std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr, int first) {
  using namespace yuv;
  const auto luma = [](const std::uint8_t* p) {
    return std::uint8_t((kYR * p[2] + kYG * p[1] + kYB * p[0] + kYBias) >> 16);
  };
  // `first` must be even, or the blocks would not line up with the chroma samples at x / 2.
  for (int x = first; x < width; x += 2) {
    const int next = x + 1 < width ? x + 1 : x;
    const std::uint8_t* const block[4] = {row0 + 4 * x, row0 + 4 * next, row1 + 4 * x, row1 + 4 * next};
    y0[x] = luma(block[0]);
    y1[x] = luma(block[2]);
    if (next != x) y0[next] = luma(block[1]), y1[next] = luma(block[3]);
    std::int32_t r = 0, g = 0, b = 0;
    for (const std::uint8_t* p : block) b += p[0], g += p[1], r += p[2];
    // The shift of 18 drops the 16 fraction bits and divides the four-pixel sums by 4.
    cb[x / 2] = std::uint8_t((kCbR * r + kCbG * g + kCbB * b + kCBias) >> 18);
    cr[x / 2] = std::uint8_t((kCrR * r + kCrG * g + kCrB * b + kCBias) >> 18);
  }
}

}  // namespace media
