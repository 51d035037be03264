// Pictures handed out while they decode: the same pixels as a full decode, and a
// failure part-way that ends every wait and is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/image/io/DecodingImage.h"
#include "tests/platform/image/io/Fixtures.h"
#include "tests/support/TempDir.h"

using namespace io_fixtures;

namespace {

// The string is built from an iterator range, so zero bytes inside the picture are kept and do not
// end it early. The file belongs to `dir` and goes with it.
std::filesystem::path saved(const testing_support::TempDir& dir, const char* name, const Bytes& bytes) {
  const auto file = dir / name;
  testing_support::writeText(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

// The ASSERT macros return from this helper alone, so after a mismatch the caller still carries
// on. Rows are compared one at a time over width times pixel size, which leaves out padding at the
// end of a row, where the two bitmaps may differ.
void expectSamePixels(const img::Bitmap& a, const img::Bitmap& b) {
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  ASSERT_EQ(a.format(), b.format());
  const std::size_t bytes = std::size_t(a.width()) * img::bytesPerPixel(a.format());
  for (int y = 0; y < a.height(); ++y) ASSERT_EQ(std::memcmp(a.row(y), b.row(y), bytes), 0) << "row " << y;
}

}  // namespace

// A reader of a row must see what the writer put there, however far ahead it reads.
TEST(DecodingImage, ReadersWaitForTheRowsTheyRead) {
  // The height has to be a multiple of 8, because the writer reports rows in eights. With 60 rows
  // the last report would be 56, and a reader of row 59 would wait without end.
  const int height = 64;
  img::Bitmap target = img::Bitmap::make(8, height, img::PixelFormat::RGBA8);
  // The writer fills the picture through this pointer while the test reads through `arriving`, so
  // the expectations hold only if both share the same pixels.
  std::uint8_t* pixels = target.data();
  const std::size_t rowBytes = target.rowBytes();
  auto arrival = std::make_shared<img::RowArrival>(height);
  const img::Bitmap arriving = img::Bitmap::arriving(target, arrival);
  std::thread writer([&] {
    for (int y = 0; y < height; ++y) {
      // Row y is filled with y + 1, so row 0 differs from zeroed memory, and the largest value,
      // 64, still fits a byte.
      std::memset(pixels + std::size_t(y) * rowBytes, y + 1, rowBytes);
      if (y % 8 == 7) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        arrival->arrived(y + 1);
      }
    }
  });
  // The last row is asked for first: row 63 is covered only by the final report of 64 rows. Rows 0
  // and 40 are then already there, with the values 1 and 41.
  for (const int y : {height - 1, 0, 40}) EXPECT_EQ(arriving.row(y)[5], y + 1) << y;
  EXPECT_EQ(arriving.data()[0], 1);
  writer.join();
  EXPECT_TRUE(arrival->isComplete());
}

TEST(DecodingImage, GivesThePixelsOfAFullDecode) {
  testing_support::TempDir dir;
  const Bytes p3 = rgbProfile(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, "Test Display P3");
  const Bytes srgb = rgbProfile(0.640, 0.330, 0.300, 0.600, 0.150, 0.060, "Test sRGB");
  const Bytes tall = jpeg(200, 300, 3);
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"plain.jpg", jpeg(333, 517, 3)},                   // decoded alongside
      {"srgb.jpg", jpeg(64, 48, 3, false, false, srgb)},  // alongside, the profile named
      {"p3.jpg", jpeg(64, 48, 3, false, false, p3)},      // converted: decoded in full first
      {"grey.jpg", jpeg(40, 30, 1)},                      // alongside, grey as RGB
      {"cmyk.jpg", jpeg(40, 30, 4, true)},                // converted first
      {"truncated.jpg", Bytes(tall.begin(), tall.begin() + std::ptrdiff_t(tall.size() / 3))},  // the rest made up
      {"picture.png", png(20, 10, 8, 6)},                                                      // not a JPEG
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = saved(dir, c.name, c.file);
    std::string error;
    const auto decoding = img::DecodingImage::open(file, &error);
    ASSERT_TRUE(decoding) << error;
    const auto whole = img::readImage(file);
    ASSERT_TRUE(whole);
    expectSamePixels(decoding->image().bitmap, whole->bitmap);
    EXPECT_EQ(decoding->image().profileName, whole->profileName);
    EXPECT_EQ(decoding->image().orientation, whole->orientation);
    EXPECT_EQ(decoding->finish(), "");
  }
}

TEST(DecodingImage, AFailurePartWayEndsEveryWaitAndIsReported) {
  testing_support::TempDir dir;
  std::string error;
  const auto decoding = img::DecodingImage::open(saved(dir, "broken.jpg", jpegBrokenAfterItsHeader(96, 64)), &error);
  ASSERT_TRUE(decoding) << error;  // the header was sound
  const img::Bitmap& b = decoding->image().bitmap;
  ASSERT_EQ(b.height(), 64);
  // Row 63 is the last of the 64, so it cannot have arrived when the decoder gives up at a broken
  // scan.
  const std::uint8_t* last = b.row(63);  // must not wait for ever
  // The four bytes are added as ints and none is negative, so a sum of 0 means that each of them
  // is 0.
  EXPECT_EQ(last[0] + last[1] + last[2] + last[3], 0) << "rows that never decoded are transparent black";
  EXPECT_NE(decoding->finish().find("JPEG: "), std::string::npos);

  // The bytes begin with the JPEG start marker but hold no picture header, so here `open` itself
  // must fail, unlike the file above, whose failure shows up in `finish`.
  EXPECT_FALSE(img::DecodingImage::open(saved(dir, "header.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01}), &error));
  EXPECT_NE(error.find("JPEG"), std::string::npos) << error;
  EXPECT_FALSE(img::DecodingImage::open(dir / "missing.jpg", &error));
}
