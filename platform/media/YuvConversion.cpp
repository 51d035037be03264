/*
 * Converts pixels between BGRA and Y'CbCr with plain integer loops. yuvToRgbMatrix prepares the
 * fixed-point factors that the decoding row function applies. The vector code in
 * YuvConversionFast.cpp hands its leftover columns to both row functions, so the sums here and
 * there must stay equal.
 */
#include "platform/media/YuvConversion.h"

#include <algorithm>

namespace media {

YuvToRgbMatrix yuvToRgbMatrix(double kr, double kb, bool fullRange) {
  const double kg = 1 - kr - kb;
  // Video range is stretched to 0-255: the luma factor becomes 76309, so Y' 235 gives 219 · 76309,
  // which rounds to 255.
  const double luma = fullRange ? 1.0 : 255.0 / 219.0, chroma = fullRange ? 1.0 : 255.0 / 224.0;
  return {fullRange ? 0 : 16,
          yuv::fixed16(luma),
          yuv::fixed16(2 * (1 - kr) * chroma),
          yuv::fixed16(2 * kb * (1 - kb) / kg * chroma),
          yuv::fixed16(2 * kr * (1 - kr) / kg * chroma),
          yuv::fixed16(2 * (1 - kb) * chroma)};
}

void yuv444ToBgraRowScalar(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, int width,
                           const YuvToRgbMatrix& m, std::uint8_t* bgra, int first) {
  // Some Y'CbCr triples lie outside RGB, so the clamp must precede the narrowing, which would
  // wrap.
  const auto channel = [](std::int32_t sum) { return std::uint8_t(std::clamp((sum + (1 << 15)) >> 16, 0, 255)); };
  for (int x = first; x < width; ++x) {
    const std::int32_t luma = m.y * (y[x] - m.yOffset), u = cb[x] - 128, v = cr[x] - 128;
    std::uint8_t* p = bgra + 4 * x;
    p[0] = channel(luma + m.cbB * u);
    p[1] = channel(luma - m.cbG * u - m.crG * v);
    p[2] = channel(luma + m.crR * v);
    p[3] = 255;
  }
}

void bgraToYuv420RowsScalar(const std::uint8_t* row0, const std::uint8_t* row1, int width, std::uint8_t* y0,
                            std::uint8_t* y1, std::uint8_t* cb, std::uint8_t* cr, int first) {
  using namespace yuv;
  const auto luma = [](const std::uint8_t* p) {
    return std::uint8_t((kYR * p[2] + kYG * p[1] + kYB * p[0] + kYBias) >> 16);
  };
  for (int x = first; x < width; x += 2) {
    // With width 5, column 4 pairs with itself and fills chroma sample 2.
    const int next = x + 1 < width ? x + 1 : x;
    const std::uint8_t* const block[4] = {row0 + 4 * x, row0 + 4 * next, row1 + 4 * x, row1 + 4 * next};
    y0[x] = luma(block[0]);
    y1[x] = luma(block[2]);
    if (next != x) y0[next] = luma(block[1]), y1[next] = luma(block[3]);
    std::int32_t r = 0, g = 0, b = 0;
    for (const std::uint8_t* p : block) b += p[0], g += p[1], r += p[2];
    // Shift 18 is 16 fraction bits plus the division by four pixels.
    cb[x / 2] = std::uint8_t((kCbR * r + kCbG * g + kCbB * b + kCBias) >> 18);
    cr[x / 2] = std::uint8_t((kCrR * r + kCrG * g + kCrB * b + kCBias) >> 18);
  }
}

}  // namespace media
