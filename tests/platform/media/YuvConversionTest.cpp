// The encoder's 4:2:0 conversion: its definition against BT.709's video-range equations,
// and its vector path against the definition on every SIMD target.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/YuvConversion.h"
#include "tests/platform/image/ImageTestSupport.h"

namespace {

struct Planar {
  int width, height;
  std::vector<std::uint8_t> y, cb, cr;
  Planar(int w, int h)
      : width(w), height(h), y(std::size_t(w * h)), cb(std::size_t((w + 1) / 2 * ((h + 1) / 2))), cr(cb.size()) {}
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
  EXPECT_EQ(p.cb[0], std::lround(128 + 224 * (b - luma) / 1.8556));
  EXPECT_EQ(p.cr[0], std::lround(128 + 224 * (r - luma) / 1.5748));
  EXPECT_EQ(int(p.cb[1]), 102);
  EXPECT_EQ(int(p.cr[1]), 240);
  // The last row's blocks are that row twice.
  EXPECT_EQ(p.cb[2], p.cb[0]);
  EXPECT_EQ(p.cr[3], p.cr[1]);
  EXPECT_EQ(int(p.y[8]), 63);
}

TEST(YuvConversionTest, VectorPathMatchesTheDefinition) {
  image_test::onEveryTarget([] {
    std::mt19937 random(7);
    for (const auto& [width, height] : {std::pair{1920, 4}, {70, 6}, {31, 5}, {2, 2}}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height);
      std::vector<std::uint8_t> bgra(std::size_t(width * height * 4));
      for (auto& v : bgra) v = std::uint8_t(random());
      const Planar fast = convert(bgra, width, height);
      Planar scalar(width, height);
      for (int y = 0; y < height; y += 2) {
        const int next = std::min(y + 1, height - 1);
        media::bgraToYuv420RowsScalar(&bgra[std::size_t(y * width * 4)], &bgra[std::size_t(next * width * 4)], width,
                                      &scalar.y[std::size_t(y * width)], &scalar.y[std::size_t(next * width)],
                                      &scalar.cb[std::size_t(y / 2 * ((width + 1) / 2))],
                                      &scalar.cr[std::size_t(y / 2 * ((width + 1) / 2))]);
      }
      ASSERT_EQ(fast.y, scalar.y);
      ASSERT_EQ(fast.cb, scalar.cb);
      ASSERT_EQ(fast.cr, scalar.cr);
    }
  });
}

}  // namespace
