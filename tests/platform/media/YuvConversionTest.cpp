// The encoder's 4:2:0 conversion and the decoder's 4:4:4 one back to BGRA: their
// definitions against the matrices' equations, and their vector paths against the
// definitions on every SIMD target.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/YuvConversion.h"
#include "tests/platform/image/ImageTestSupport.h"

namespace {

// Owns the three 4:2:0 planes. Chroma sizes round up, so a 3 x 3 picture has 2 x 2 chroma samples.
// The sizes are computed from earlier members, so the declaration order matters.
struct Planar {
  int width, height;
  std::vector<std::uint8_t> y, cb, cr;
  Planar(int w, int h)
      : width(w), height(h), y(std::size_t(w * h)), cb(std::size_t((w + 1) / 2 * ((h + 1) / 2))), cr(cb.size()) {}
  // The pointers lead into this object's vectors and are good only while it lives and they are not
  // resized. Rows are packed, so each stride equals its plane's width.
  media::YuvPlanes planes() {
    const int c = (width + 1) / 2;
    return {y.data(), cb.data(), cr.data(), width, c, c};
  }
};

// BGRA bytes, rows packed.
Planar convert(const std::vector<std::uint8_t>& bgra, int width, int height) {
  Planar out(width, height);
  media::bgraToYuv420(bgra.data(), std::size_t(width) * 4, width, height, out.planes());
  return out;
}

// Takes the colour as r, g, b but stores it as B, G, R and an opaque alpha, the order the
// converter reads.
std::vector<std::uint8_t> filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < width * height; ++i) bgra.insert(bgra.end(), {b, g, r, 255});
  return bgra;
}

TEST(YuvConversionTest, PrimariesLandOnBt709VideoRange) {
  struct Case {
    std::uint8_t r, g, b;
    int y, cb, cr;
  };
  // Y' = 16 + 219·(0.2126 R + 0.7152 G + 0.0722 B), Cb and Cr = 128 + 224·(B − Y) / 1.8556
  // and (R − Y) / 1.5748, all of R, G, B in [0, 1], rounded.
  const Case cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 63, 102, 240},
                        {0, 255, 0, 173, 42, 26},       {0, 0, 255, 32, 240, 118}, {128, 128, 128, 126, 128, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
    // In a picture of one colour, averaging a block changes nothing, so every sample must equal
    // the formula. For red: Y = 16 + 219 * 0.2126 = 62.6, so 63, and Cb = 128 - 224 * 0.2126 /
    // 1.8556 = 102.3, so 102.
    const Planar p = convert(filled(64, 4, c.r, c.g, c.b), 64, 4);
    for (std::uint8_t v : p.y) ASSERT_EQ(v, c.y);
    for (std::uint8_t v : p.cb) ASSERT_EQ(v, c.cb);
    for (std::uint8_t v : p.cr) ASSERT_EQ(v, c.cr);
  }
}

TEST(YuvConversionTest, ChromaIsTheAverageOfItsBlockAndOddEdgesPairWithThemselves) {
  // Columns alternate red and blue; a 3 x 3 picture leaves a last column and row alone.
  std::vector<std::uint8_t> bgra;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool red = x % 2 == 0;
      bgra.insert(bgra.end(), {std::uint8_t(red ? 0 : 255), 0, std::uint8_t(red ? 255 : 0), 255});
    }
  const Planar p = convert(bgra, 3, 3);
  // A red-and-blue block averages to (0.5, 0, 0.5); the last column is red alone.
  const double r = 0.5, b = 0.5, luma = 0.2126 * r + 0.0722 * b;
  // Luma is 0.1424 here, which gives Cb 171 and Cr 179, far from pure red's 102 and 240, so taking
  // one pixel instead of the average would show.
  EXPECT_EQ(p.cb[0], std::lround(128 + 224 * (b - luma) / 1.8556));
  EXPECT_EQ(p.cr[0], std::lround(128 + 224 * (r - luma) / 1.5748));
  EXPECT_EQ(int(p.cb[1]), 102);
  EXPECT_EQ(int(p.cr[1]), 240);
  // The last row's blocks are that row twice.
  EXPECT_EQ(p.cb[2], p.cb[0]);
  // Each chroma row has two samples, so indexes 2 and 3 are the second row. All picture rows are
  // alike, so pairing the last with itself must repeat the first row's values.
  EXPECT_EQ(p.cr[3], p.cr[1]);
  // The bottom right pixel, red. Luma is kept for each pixel and not averaged, so it has red's own
  // 63.
  EXPECT_EQ(int(p.y[8]), 63);
}

TEST(YuvConversionTest, VectorPathMatchesTheDefinition) {
  image_test::onEveryTarget([] {
    std::mt19937 random(7);
    // The sizes mix wide rows with short and odd ones, so that pixels left over after whole
    // vectors, a lone last column and a lone last row all occur.
    for (const auto& [width, height] : {std::pair{1920, 4}, {70, 6}, {31, 5}, {2, 2}}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      std::vector<std::uint8_t> bgra(std::size_t(width * height * 4));
      for (auto& v : bgra) v = std::uint8_t(random());
      const Planar fast = convert(bgra, width, height);
      Planar scalar(width, height);
      for (int y = 0; y < height; y += 2) {
        // With 5 rows the last pair is row 4 with itself. Its luma is then written twice to the
        // same place with the same values, and its chroma averages that row alone.
        const int next = std::min(y + 1, height - 1);
        media::bgraToYuv420RowsScalar(&bgra[std::size_t(y * width * 4)], &bgra[std::size_t(next * width * 4)], width,
                                      &scalar.y[std::size_t(y * width)], &scalar.y[std::size_t(next * width)],
                                      &scalar.cb[std::size_t(y / 2 * ((width + 1) / 2))],
                                      &scalar.cr[std::size_t(y / 2 * ((width + 1) / 2))]);
      }
      // Exact equality, with no allowance for rounding: the vector code has to round just as the
      // scalar code does.
      ASSERT_EQ(fast.y, scalar.y);
      ASSERT_EQ(fast.cb, scalar.cb);
      ASSERT_EQ(fast.cr, scalar.cr);
    }
  });
}

// Chroma has the full size of the picture here, so one stride serves all three planes. The planes
// point into the vectors and must not outlive them.
struct Yuv444 {
  int width, height;
  std::vector<std::uint8_t> y, cb, cr;
  Yuv444(int w, int h) : width(w), height(h), y(std::size_t(w * h)), cb(y.size()), cr(y.size()) {}
  media::ConstYuvPlanes planes() const { return {y.data(), cb.data(), cr.data(), width, width, width}; }
};

TEST(YuvConversionTest, Yuv444ComesBackAsTheMatricesRgbInBothRanges) {
  struct Case {
    const char* what;
    double kr, kb;
    bool full;
    int y, cb, cr;
    std::uint8_t r, g, b;
  };
  // BT.709 video range: the primaries of the first test; BT.601 full range as JPEG has
  // it (R = Y + 1.402 (Cr - 128), ...); values beyond the range clamp.
  const Case cases[] = {{"709 white", 0.2126, 0.0722, false, 235, 128, 128, 255, 255, 255},
                        {"709 black", 0.2126, 0.0722, false, 16, 128, 128, 0, 0, 0},
                        {"709 red", 0.2126, 0.0722, false, 63, 102, 240, 255, 0, 0},
                        {"709 green", 0.2126, 0.0722, false, 173, 42, 26, 0, 255, 1},
                        {"709 below black", 0.2126, 0.0722, false, 4, 128, 128, 0, 0, 0},
                        {"601 full grey", 0.299, 0.114, true, 128, 128, 128, 128, 128, 128},
                        {"601 full red", 0.299, 0.114, true, 76, 85, 255, 254, 0, 0},
                        {"601 full blue", 0.299, 0.114, true, 29, 255, 107, 0, 0, 255}};
  // A difference of 1 is allowed because the inputs are rounded: full-range blue gives 29 + 1.772
  // * 127 = 254, not 255. Luma 4 in video range comes to about -14 and must clamp to 0; wrapped
  // into a byte it would be 242.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Yuv444 in(40, 2);
    std::fill(in.y.begin(), in.y.end(), std::uint8_t(c.y));
    std::fill(in.cb.begin(), in.cb.end(), std::uint8_t(c.cb));
    std::fill(in.cr.begin(), in.cr.end(), std::uint8_t(c.cr));
    std::vector<std::uint8_t> bgra(std::size_t(40 * 2 * 4));
    media::yuv444ToBgra(in.planes(), 40, 2, media::yuvToRgbMatrix(c.kr, c.kb, c.full), bgra.data(), 40 * 4);
    for (std::size_t i = 0; i < bgra.size(); i += 4) {
      ASSERT_NEAR(bgra[i + 2], c.r, 1) << i / 4;
      ASSERT_NEAR(bgra[i + 1], c.g, 1) << i / 4;
      ASSERT_NEAR(bgra[i], c.b, 1) << i / 4;
      ASSERT_EQ(bgra[i + 3], 255);
    }
  }
}

TEST(YuvConversionTest, Yuv444VectorPathMatchesTheDefinition) {
  image_test::onEveryTarget([] {
    std::mt19937 random(11);
    for (const bool full : {false, true})
      for (const auto& [width, height] : {std::pair{1280, 3}, {37, 2}, {1, 1}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height << (full ? " full" : " video") << " range");
        Yuv444 in(width, height);
        // The planes are filled independently, so many triples lie outside the RGB cube and the
        // clamping of both paths is compared too.
        for (auto* plane : {&in.y, &in.cb, &in.cr})
          for (auto& v : *plane) v = std::uint8_t(random());
        const media::YuvToRgbMatrix m = media::yuvToRgbMatrix(0.2126, 0.0722, full);
        // Rows padded, to see that the stride is kept.
        const std::size_t rowBytes = std::size_t(width) * 4 + 12;
        // Both buffers start as all 7s, and the comparison below includes the 12 padding bytes of
        // each row, so a vector store that ran past the last pixel would show up.
        std::vector<std::uint8_t> fast(rowBytes * std::size_t(height), 7), scalar = fast;
        media::yuv444ToBgra(in.planes(), width, height, m, fast.data(), rowBytes);
        for (int y = 0; y < height; ++y) {
          // Source rows are packed while output rows are padded, so the two offsets differ: at 37
          // pixels wide, row 1 starts at sample 37 but at output byte 160.
          const std::size_t at = std::size_t(y * width);
          media::yuv444ToBgraRowScalar(&in.y[at], &in.cb[at], &in.cr[at], width, m, &scalar[std::size_t(y) * rowBytes]);
        }
        ASSERT_EQ(fast, scalar);
      }
  });
}

}  // namespace
