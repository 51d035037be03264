/*
 * Checks reading, writing, properties and orientation of picture files from the outside. Most
 * tests make a file, either with the project's own writers or with the fixtures built on the codec
 * libraries, read it back and compare pixels with the known gradient or pattern. Written metadata
 * is checked twice, through the project's own reader and through exiftool, so that an error shared
 * by writer and reader still shows. Later tests feed damaged, oversized and empty input, where the
 * demand is a failure with a message or at least no crash. Tests that need an HEVC encoder or real
 * photographs skip themselves when those are absent.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <cstdlib>
#include <random>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/image/io/ImageWriter.h"
#include "tests/platform/image/io/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMedia.h"

using namespace io_fixtures;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// The span does not own the bytes. Passing a fixture's temporary through it works because the
// temporary lives to the end of the full expression, but the span must not be kept beyond that.
std::span<const std::uint8_t> bytes(const Bytes& b) { return {b.data(), b.size()}; }

// RGBA of pixel (x, y) (top-down) as 8-bit values, whatever the bitmap's format.
std::array<int, 4> rgba8(const img::Bitmap& b, int x, int y) {
  if (b.format() == img::PixelFormat::RGBAf) {
    // The cast comes before `4 * x`, so the step is counted in floats here and in bytes in the
    // 8-bit branch below. A float of 0.5 scales to 127.5 and rounds to 128.
    const float* p = reinterpret_cast<const float*>(b.row(y)) + 4 * x;
    return {int(std::lround(p[0] * 255)), int(std::lround(p[1] * 255)), int(std::lround(p[2] * 255)),
            int(std::lround(p[3] * 255))};
  }
  const std::uint8_t* p = b.row(y) + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// Colours are premultiplied by alpha. The largest unscaled value is 2(w - 1) + 2(h - 1) + 20,
// which must stay within 255 or the ramp wraps round: 64 x 40 reaches 224 and 70 x 45 reaches 246.
img::Bitmap gradient(int w, int h, bool translucent) {
  img::Bitmap b = img::Bitmap::make(w, h, img::PixelFormat::RGBA8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 4 * x;
      // Every third column, from column 0, is half transparent. At x = 3, y = 5, channel 1 the
      // colour is 6 + 10 + 10 = 26, stored as 26 * 128 / 255 = 13.
      const int a = translucent && x % 3 == 0 ? 128 : 255;
      for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((x * 2 + y * 2 + c * 10) * a / 255);
      p[3] = std::uint8_t(a);
    }
  return b;
}

// The nested braces rely on how nlohmann::json reads them: a list made up of pairs that start with
// a string becomes an object, while {2, 3, 1} becomes an array. The size goes into the Exif group,
// so it should match the picture being written.
img::Properties exportProperties(int w, int h) {
  return {{"Orientation", 1},
          {"{TIFF}", {{"DateTime", "2026:12:13 15:30:00"}, {"Orientation", 1}, {"Make", "Orvane"}}},
          {"{Exif}",
           {{"DateTimeOriginal", "2026:07:04 09:15:27"}, {"PixelXDimension", w}, {"PixelYDimension", h}, {"ExifVersion", {2, 3, 1}}}},
          {"{GPS}", {{"Latitude", 48.8584}, {"LatitudeRef", "N"}, {"Longitude", 2.2945}, {"LongitudeRef", "E"}}},
          {"{IPTC}",
           {{"Caption/Abstract", "Orvane - Gold 200"}, {"OriginatingProgram", "Orvane"}, {"ProgramVersion", "1.0"}}}};
}

}  // namespace

TEST(ImageFiles, WrittenFilesReadBackWithPixelsAndMetadata) {
  TempDir dir;
  // JPEG is lossy and gets a wider tolerance; for PNG and TIFF one step allows for rounding.
  // `alpha` is false for JPEG because that format has no alpha channel to bring back.
  struct Case { img::WriteFormat format; const char* name; int tolerance; bool alpha; };
  const Case cases[] = {{img::WriteFormat::JPEG, "out.jpg", 6, false},
                        {img::WriteFormat::PNG, "out.png", 1, true},
                        {img::WriteFormat::TIFF, "out.tif", 1, true}};
  for (const Case& c : cases) {
    const img::Bitmap picture = gradient(64, 40, c.alpha);
    const fs::path file = dir / c.name;
    std::string error;
    ASSERT_TRUE(img::writeImage(picture, file, c.format, exportProperties(64, 40), {0.95, true, 5}, &error)) << error;
    // The ".partial" file beside the target must be gone once the write has succeeded.
    EXPECT_FALSE(fs::exists(file.string() + ".partial"));

    const auto read = img::readImage(file, &error);
    ASSERT_TRUE(read) << c.name << ": " << error;
    ASSERT_EQ(read->bitmap.width(), 64);
    ASSERT_EQ(read->bitmap.height(), 40);
    // The largest difference over all 64 * 40 * 4 samples is checked once, so a bad file gives one
    // message instead of thousands.
    int worst = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const auto got = rgba8(read->bitmap, x, y);
        const std::uint8_t* want = picture.row(y) + 4 * x;
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(got[k] - want[k]));
      }
    EXPECT_LE(worst, c.tolerance) << c.name;

    const auto props = img::imageProperties(file, &error);
    ASSERT_TRUE(props) << error;
    EXPECT_EQ((*props)["PixelWidth"], 64);
    EXPECT_EQ((*props)["{IPTC}"]["Caption/Abstract"], "Orvane - Gold 200");
    EXPECT_EQ((*props)["{IPTC}"]["ProgramVersion"], "1.0");
    EXPECT_EQ((*props)["{Exif}"]["DateTimeOriginal"], "2026:07:04 09:15:27");
    EXPECT_EQ((*props)["{Exif}"]["ExifVersion"], nlohmann::json({2, 3, 1}));
    // EXIF stores coordinates as fractions of whole numbers, so a small rounding error is allowed.
    EXPECT_NEAR((*props)["{GPS}"]["Latitude"].get<double>(), 48.8584, 1e-4);
    // `value` with a default turns a missing name into an empty string, so the check fails with
    // the case's name instead of throwing.
    EXPECT_NE((*props).value("ProfileName", "").find("sRGB"), std::string::npos) << c.name;

    // What other tools see.
    const auto tool = nlohmann::json::parse(exiftool(file), nullptr, false);
    // Parsing was told not to throw, so empty or broken output gives a discarded value that is not
    // an array. If exiftool is absent, the test stops here, before `tool[0]` is touched.
    ASSERT_TRUE(tool.is_array() && !tool.empty()) << "exiftool failed on " << c.name;
    const auto& t = tool[0];
    EXPECT_EQ(t.value("Caption-Abstract", ""), "Orvane - Gold 200") << c.name;
    EXPECT_EQ(t.value("OriginatingProgram", ""), "Orvane") << c.name;
    const nlohmann::json version = t.value("ProgramVersion", nlohmann::json());
    EXPECT_TRUE(version == "1.0" || version == 1.0) << c.name << ": " << version;  // exiftool -n gives a number
    EXPECT_EQ(t.value("Description", ""), "Orvane - Gold 200") << c.name << " (XMP mirror)";
    EXPECT_EQ(t.value("Orientation", 0), 1) << c.name;
    EXPECT_EQ(t.value("DateTimeOriginal", ""), "2026:07:04 09:15:27") << c.name;
    // exiftool has names of its own: the TIFF group's DateTime appears as ModifyDate, and
    // PixelXDimension and PixelYDimension as ExifImageWidth and ExifImageHeight.
    EXPECT_EQ(t.value("ModifyDate", ""), "2026:12:13 15:30:00") << c.name;
    EXPECT_EQ(t.value("ExifImageWidth", 0), 64) << c.name;
    EXPECT_EQ(t.value("ExifImageHeight", 0), 40) << c.name;
    EXPECT_EQ(t.value("ImageWidth", 0), 64) << c.name;
  }
}

// Properties read from a file and written into another follow what the dictionary says
// where it was changed (an entry dropped, changed or added) and keep the rest as stored.
TEST(ImageFiles, WrittenPropertiesFollowTheChangesToTheCapturedOnes) {
  TempDir dir;
  const fs::path source = dir / "source.jpg";
  img::Properties original = exportProperties(64, 40);
  // These entries cover both outcomes: the exposure values are left alone and have to survive the
  // second write, while the subsecond entry is dropped further down.
  original["{Exif}"]["ExposureMode"] = 1;
  original["{Exif}"]["ExposureTime"] = 0.01;
  original["{Exif}"]["SubsecTimeOriginal"] = "042";
  ASSERT_TRUE(img::writeImage(gradient(64, 40, false), source, img::WriteFormat::JPEG, original));
  auto properties = img::imageProperties(source);
  ASSERT_TRUE(properties);
  EXPECT_EQ((*properties)["{Exif}"]["ExposureMode"], 1);
  EXPECT_EQ((*properties)["{Exif}"]["SubsecTimeOriginal"], "042");

  // A whole group goes, one entry is added and one is removed. The date and exposure entries are
  // not touched, so they must reach the new file as they were read.
  properties->erase("{GPS}");
  (*properties)["{TIFF}"]["Make"] = "Orvane";
  (*properties)["{Exif}"]["Contrast"] = 2;
  (*properties)["{Exif}"].erase("SubsecTimeOriginal");
  const fs::path saved = dir / "saved.jpg";
  ASSERT_TRUE(img::writeImage(gradient(64, 40, false), saved, img::WriteFormat::JPEG, *properties));
  const auto tool = nlohmann::json::parse(exiftool(saved), nullptr, false);
  ASSERT_TRUE(tool.is_array() && !tool.empty());
  const auto& t = tool[0];
  EXPECT_FALSE(t.contains("GPSLatitude"));
  // Absence has to be checked under exiftool's spelling, with a capital S in "Sec". With the
  // dictionary's own key the check would pass whatever the file holds.
  EXPECT_FALSE(t.contains("SubSecTimeOriginal"));
  EXPECT_EQ(t.value("Make", ""), "Orvane");
  EXPECT_EQ(t.value("Contrast", 0), 2);
  EXPECT_EQ(t.value("ExposureMode", 0), 1);
  EXPECT_EQ(t.value("ExposureTime", 0.0), 0.01);
  EXPECT_EQ(t.value("DateTimeOriginal", ""), "2026:07:04 09:15:27");
}

// A JPEG written band by band as a picture renders is the JPEG of the whole bitmap; a
// render that stops or falls short leaves no file and says why.
TEST(ImageFiles, JpegWrittenInBandsAsItRenders) {
  TempDir dir;
  const img::Bitmap picture = gradient(70, 45, false);
  const img::Image image = img::Image::fromBitmap(picture);
  const img::Context context;
  const img::Properties properties = exportProperties(70, 45);
  std::string error;
  // The reference file. The quality must equal that of the banded writes below, or the sizes and
  // pixels could not match.
  ASSERT_TRUE(img::writeImage(picture, dir / "whole.jpg", img::WriteFormat::JPEG, properties, {0.9}, &error)) << error;
  // Makes a producer for a given band height. `rows` is captured by value because the producer
  // outlives this call; the picture, image and context are captured by reference and live to the
  // end of the test.
  const auto bands = [&](int rows) {
    return [&, rows](const img::Context::BandDelivery& deliver, std::string* why) {
      return context.renderBands(image, image.extent(), img::PixelFormat::RGBA8, rows, deliver, why);
    };
  };
  // Single rows, a height that does not divide the picture (45 rows at 16 a band leave 13 for the
  // last), exactly the whole picture, and more rows than there are.
  for (const int rows : {1, 16, 45, 100}) {
    const fs::path file = dir / ("bands" + std::to_string(rows) + ".jpg");
    ASSERT_TRUE(img::writeJpegBands(70, 45, bands(rows), file, properties, {0.9}, &error)) << error;
    // The same encoding: the same size and, decoded, the same pixels (the embedded
    // profile carries the time it was written, so the bytes themselves may differ there).
    EXPECT_EQ(readAll(file).size(), readAll(dir / "whole.jpg").size()) << rows << " rows a band";
    const auto got = img::readImage(file, &error), want = img::readImage(dir / "whole.jpg", &error);
    ASSERT_TRUE(got && want) << error;
    for (int y = 0; y < 45; ++y)
      ASSERT_EQ(std::memcmp(got->bitmap.row(y), want->bitmap.row(y), 70 * 4), 0) << rows << " rows a band, row " << y;
    // Metadata takes the same route as in the whole write, so one entry is enough to show that it
    // was passed on.
    EXPECT_EQ((*img::imageProperties(file))["{IPTC}"]["Caption/Abstract"], "Orvane - Gold 200");
  }

  // Runs a producer that must fail and returns the message for closer checks. Neither the target
  // nor its ".partial" file may remain, and the message must not be empty.
  const auto fails = [&](const img::BandProducer& produce, const char* name) {
    const fs::path file = dir / name;
    std::string why;
    EXPECT_FALSE(img::writeJpegBands(70, 45, produce, file, properties, {0.9}, &why)) << name;
    EXPECT_FALSE(why.empty()) << name;
    EXPECT_FALSE(fs::exists(file)) << name;
    EXPECT_FALSE(fs::exists(file.string() + ".partial")) << name;
    return why;
  };
  const std::string stopped = fails(
      [&](const img::Context::BandDelivery& deliver, std::string* why) {
        // Delivers rows before failing, so the writer has to give up a picture already under way.
        // The producer's own message must come through unchanged.
        deliver(picture, 0);
        *why = "the film could not be read";
        return false;
      },
      "stopped.jpg");
  EXPECT_EQ(stopped, "the film could not be read");
  // The return type is spelled out because the body has no return statement and would otherwise be
  // deduced as void, which does not fit a producer that returns bool.
  const std::string thrown = fails(
      [&](const img::Context::BandDelivery& deliver, std::string*) -> bool {
        deliver(picture, 0);
        // The exception must not leave `writeJpegBands`: it has to be turned into a false result
        // with a message, with the same tidying up as an ordinary failure.
        throw std::bad_alloc();
      },
      "thrown.jpg");
  EXPECT_FALSE(thrown.empty());
  // Only 10 of the 45 rows are delivered and the producer gives no reason of its own, so the
  // writer has to notice the shortfall itself.
  const std::string shortPicture =
      fails([&](const img::Context::BandDelivery& deliver, std::string*) { return deliver(gradient(70, 10, false), 0); },
            "short.jpg");
  EXPECT_NE(shortPicture.find("ended early"), std::string::npos) << shortPicture;
}

TEST(ImageFiles, TiffFaxCompressionOnColourBecomesLzw) {
  TempDir dir;
  const fs::path file = dir / "fax.tif";
  // The last option, 4, is TIFF's code for Group 4 fax, which stores one bit per pixel and so
  // cannot hold colour. The file must come out with code 5, LZW.
  ASSERT_TRUE(img::writeImage(gradient(20, 10, false), file, img::WriteFormat::TIFF, {}, {0.9, false, 4}));
  const auto t = nlohmann::json::parse(exiftool(file), nullptr, false);
  ASSERT_TRUE(t.is_array());
  EXPECT_EQ(t[0].value("Compression", 0), 5);
  EXPECT_TRUE(img::readImage(file));
}

TEST(ImageFiles, EveryLayoutDecodes) {
  // `bits` is the depth the reader must report, which is not always that of the file: 16-bit TIFF
  // strips stay at 16, but 16-bit tiles are expected as 8. `exact` marks lossless layouts, which
  // get a tolerance of 1 instead of 4. The 33 x 17 size leaves partly filled tiles at the right
  // and bottom edges.
  struct Case { const char* what; Bytes data; int bits; bool exact; };
  const Case cases[] = {
      {"PNG 8-bit RGB", png(33, 17, 8, PNG_COLOR_TYPE_RGB), 8, true},
      {"PNG 16-bit RGBA", png(33, 17, 16, PNG_COLOR_TYPE_RGB_ALPHA), 16, true},
      {"PNG 8-bit grey", png(33, 17, 8, PNG_COLOR_TYPE_GRAY), 8, true},
      {"PNG 16-bit grey+alpha", png(33, 17, 16, PNG_COLOR_TYPE_GRAY_ALPHA), 16, true},
      {"JPEG colour", jpeg(33, 17, 3), 8, false},
      {"JPEG grey", jpeg(33, 17, 1), 8, false},
      {"TIFF 8-bit strips LZW", io_fixtures::tiff(33, 17, 8, false, COMPRESSION_LZW), 8, true},
      {"TIFF 8-bit tiles deflate", io_fixtures::tiff(33, 17, 8, true, COMPRESSION_ADOBE_DEFLATE), 8, true},
      {"TIFF 16-bit strips", io_fixtures::tiff(33, 17, 16, false, COMPRESSION_NONE), 16, true},
      {"TIFF 16-bit tiles", io_fixtures::tiff(33, 17, 16, true, COMPRESSION_LZW), 8, true},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto read = img::readImage(bytes(c.data), &error);
    ASSERT_TRUE(read) << c.what << ": " << error;
    EXPECT_EQ(read->bitmap.width(), 33) << c.what;
    EXPECT_EQ(read->bitmap.height(), 17) << c.what;
    EXPECT_EQ(read->bitsPerComponent, c.bits) << c.what;
    // Pixel (5, 3), channel 0 (grey layouts repeat channel 0).
    const auto got = rgba8(read->bitmap, 5, 3);
    // For pixel (5, 3) the pattern gives 5 * 4 + 3 * 2 = 26.
    const int want = int(std::lround(pattern(5, 3, 0) * 255));
    // The case's text decides this: "alpha" or "RGBA" in it turns the colour check off, because
    // premultiplying changes the stored value. A new case with alpha needs one of those words in
    // its name.
    const bool premultipliedAlpha = std::string(c.what).find("alpha") != std::string::npos ||
                                    std::string(c.what).find("RGBA") != std::string::npos;
    if (!premultipliedAlpha) {
      EXPECT_NEAR(got[0], want, c.exact ? 1 : 4) << c.what;
    }
  }
  // Palette with transparency: red, then half-transparent blue (premultiplied).
  const auto palette = img::readImage(bytes(paletteGreyPng()));
  ASSERT_TRUE(palette);
  EXPECT_EQ(rgba8(palette->bitmap, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  // Full blue at alpha 128 is premultiplied to 255 * 128 / 255 = 128.
  EXPECT_EQ(rgba8(palette->bitmap, 1, 0), (std::array<int, 4>{0, 0, 128, 128}));
  // CMYK, stored plainly and inverted behind an Adobe marker, decode to colour.
  for (bool adobe : {false, true}) {
    const auto cmyk = img::readImage(bytes(jpeg(8, 8, 4, adobe)));
    ASSERT_TRUE(cmyk) << adobe;
    // Colour is not compared here; CMYK has no alpha, so the pixel must simply come out opaque.
    EXPECT_EQ(rgba8(cmyk->bitmap, 0, 0)[3], 255);
  }
}

TEST(ImageFiles, HeicDecodesIncludingTenBit) {
  for (int bits : {8, 10}) {
    const Bytes data = heic(64, 48, bits);
    // `heic` returns nothing when it cannot encode, and the skip then leaves the whole test, not
    // just this round.
    if (data.empty()) GTEST_SKIP() << "no HEVC encoder to make a fixture";
    std::string error;
    const auto read = img::readImage(bytes(data), &error);
    ASSERT_TRUE(read) << bits << ": " << error;
    EXPECT_EQ(read->bitmap.width(), 64);
    // Ten-bit pictures are reported as 16, as samples deeper than 8 bits are held in the wider
    // form.
    EXPECT_EQ(read->bitsPerComponent, bits > 8 ? 16 : 8);
    // The pattern at (10, 10), channel 1, is 40 + 20 + 30 = 90. The wide tolerance is for the
    // lossy codec.
    EXPECT_NEAR(rgba8(read->bitmap, 10, 10)[1], int(pattern(10, 10, 1) * 255), 12) << bits;
    const auto props = img::imageProperties(bytes(data), &error);
    ASSERT_TRUE(props) << error;
    EXPECT_EQ((*props)["PixelHeight"], 48);
  }
}

TEST(ImageFiles, WideGamutProfilesAreConvertedIntoSrgb) {
  // A muted red in Display P3 is a stronger red in sRGB; grey stays grey.
  const Bytes p3 = rgbProfile(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, "Test Display P3");
  const Bytes file = png(4, 4, 8, PNG_COLOR_TYPE_RGB, p3);
  const auto read = img::readImage(bytes(file));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->profileName, "Test Display P3");
  const auto raw = img::readImage(bytes(png(4, 4, 8, PNG_COLOR_TYPE_RGB)));
  // The same pixel from a file with the profile and one without it. The pattern gives (10, 40, 70)
  // at (2, 1), so blue is the largest channel and red the smallest.
  const auto converted = rgba8(read->bitmap, 2, 1), original = rgba8(raw->bitmap, 2, 1);
  // The channel that is largest gets larger or stays, the smallest smaller or stays.
  const int big = int(std::max_element(original.begin(), original.begin() + 3) - original.begin());
  // The search stops before the fourth value, or alpha, at 255, could be taken for a colour.
  const int small = int(std::min_element(original.begin(), original.begin() + 3) - original.begin());
  EXPECT_GE(converted[big], original[big]);
  EXPECT_LE(converted[small], original[small]);
  // Both comparisons above would also hold if nothing had been converted, so a difference is
  // demanded as well.
  EXPECT_NE(converted, original);
}

TEST(ImageFiles, OrientationsTurnUpright) {
  // A 3 x 2 picture whose pixels are numbered; where does each corner land?
  img::Bitmap b = img::Bitmap::make(3, 2, img::PixelFormat::RGBA8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.row(y)[4 * x] = std::uint8_t(1 + x + 3 * y);  // 1 2 3 / 4 5 6
  // `upright` lists the expected rows from the top. For orientations 5 to 8 the sides swap, so 3 x
  // 2 becomes 2 x 3. Orientation 6 is a quarter turn clockwise: the left column read upwards, 4
  // then 1, becomes the top row.
  struct Case { int orientation; std::vector<std::vector<int>> upright; };
  const Case cases[] = {
      {1, {{1, 2, 3}, {4, 5, 6}}},    {2, {{3, 2, 1}, {6, 5, 4}}},    {3, {{6, 5, 4}, {3, 2, 1}}},
      {4, {{4, 5, 6}, {1, 2, 3}}},    {5, {{1, 4}, {2, 5}, {3, 6}}},  {6, {{4, 1}, {5, 2}, {6, 3}}},
      {7, {{6, 3}, {5, 2}, {4, 1}}},  {8, {{3, 6}, {2, 5}, {1, 4}}},
  };
  for (const Case& c : cases) {
    const img::Bitmap u = img::orientedUpright(b, c.orientation);
    // The height is asserted first because the loops below use it to index the expected rows.
    ASSERT_EQ(u.height(), int(c.upright.size())) << c.orientation;
    for (int y = 0; y < u.height(); ++y)
      for (int x = 0; x < u.width(); ++x) EXPECT_EQ(u.row(y)[4 * x], c.upright[y][x]) << c.orientation << " at " << x << "," << y;
  }
  // The orientation of a written file is read back.
  TempDir dir;
  const fs::path file = dir / "turned.jpg";
  img::Properties p = {{"Orientation", 6}};
  ASSERT_TRUE(img::writeImage(gradient(8, 4, false), file, img::WriteFormat::JPEG, p));
  // Reading reports the orientation and leaves the turning to `orientedUpright`.
  EXPECT_EQ(img::readImage(file)->orientation, 6);
}

TEST(ImageFiles, BadInputGivesAnErrorNeverACrash) {
  const Bytes valid[] = {png(40, 30, 8, PNG_COLOR_TYPE_RGB_ALPHA), jpeg(40, 30, 3), io_fixtures::tiff(40, 30, 8, false, COMPRESSION_LZW),
                         heic(64, 48, 8)};
  // The fixed seed makes the damage the same in each run, so a failure can be repeated.
  std::mt19937 random(21);
  for (const Bytes& file : valid) {
    // The HEIC fixture is empty when there is no encoder, and the cuts and offsets below need a
    // file longer than 16 bytes.
    if (file.empty()) continue;
    // From little more than a signature to nearly the whole file. Some decoders still give a
    // picture from a cut file, so a message is required only when reading fails.
    for (std::size_t keep : {std::size_t(12), file.size() / 3, file.size() / 2, file.size() - 5}) {
      const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(keep));
      std::string error;
      const auto read = img::readImage(bytes(cut), &error);
      if (!read) {
        EXPECT_FALSE(error.empty());
      }
      img::imageProperties(bytes(cut), &error);
    }
    for (int round = 0; round < 20; ++round) {
      Bytes damaged = file;
      // The first 16 bytes are left alone so that the format is still recognised and the damage
      // reaches the decoder. The results are ignored: the point is that the calls return.
      for (int k = 0; k < 8; ++k) damaged[16 + random() % (damaged.size() - 16)] = std::uint8_t(random());
      img::readImage(bytes(damaged));
      img::imageProperties(bytes(damaged));
    }
  }
  std::string error;
  // A PNG header claiming 100000 x 100000 pixels is refused before anything is allocated.
  Bytes huge = png(4, 4, 8, PNG_COLOR_TYPE_RGB);
  // In a PNG the width sits in bytes 16 to 19 and the height in 20 to 23, high byte first, after
  // the signature and the header chunk's length and type. 0x000186A0 is 100000.
  huge[16] = 0, huge[17] = 1, huge[18] = 0x86, huge[19] = 0xA0;
  huge[20] = 0, huge[21] = 1, huge[22] = 0x86, huge[23] = 0xA0;
  EXPECT_FALSE(img::readImage(bytes(huge), &error));
  EXPECT_FALSE(error.empty());
  const Bytes smallLimit = png(100, 100, 8, PNG_COLOR_TYPE_RGB);
  img::ReadOptions limit;
  // 100 x 100 is 10000 pixels, twice the limit, so a sound file must be refused for its size
  // alone.
  limit.maxPixels = 5000;
  EXPECT_FALSE(img::readImage(bytes(smallLimit), &error, limit));
  EXPECT_NE(error.find("too large"), std::string::npos);
  // A HEIF container without an image.
  const Bytes emptyHeif = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0,
                           'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
  // The first four bytes give the box a length of 24, which is all the input, so no box describing
  // an image follows.
  EXPECT_FALSE(img::readImage(bytes(emptyHeif), &error));
  EXPECT_FALSE(img::imageProperties(bytes(emptyHeif), &error));
  EXPECT_FALSE(img::readImage(fs::path("/nonexistent/photo.jpg"), &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_FALSE(img::readImage(std::span<const std::uint8_t>(), &error));
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(img::readImage(bytes(text), &error));
}

TEST(ImageFiles, PropertiesOfAPlainPng) {
  // The fixture writes neither a resolution nor an orientation, so the 72 and the 1 expected below
  // are the reader's defaults.
  const auto p = img::imageProperties(bytes(png(33, 17, 16, PNG_COLOR_TYPE_GRAY)));
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)["PixelWidth"], 33);
  EXPECT_EQ((*p)["PixelHeight"], 17);
  EXPECT_EQ((*p)["Depth"], 16);
  EXPECT_EQ((*p)["ColorModel"], "Gray");
  EXPECT_EQ((*p)["DPIWidth"], 72.0);
  EXPECT_EQ((*p)["Orientation"], 1);
}

// Inputs the fuzzer found that once went wrong; each must now fail cleanly.
TEST(ImageFiles, InputsTheFuzzerFound) {
  // Each character adds six bits and a byte is taken off whenever eight are ready: after two
  // characters 12 bits give one byte and leave 4, and four characters give three bytes with none
  // left. Characters outside the alphabet, such as the padding "=", are skipped, and bits left
  // over at the end are dropped. Bits already used stay in the upper part of `value`, and the mask
  // keeps them out of the output.
  const auto decode64 = [](const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes out;
    int bits = 0, value = 0;
    for (char c : text) {
      const auto at = alphabet.find(c);
      if (at == std::string::npos) continue;
      value = value << 6 | int(at);
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out.push_back(std::uint8_t(value >> bits & 0xFF));
      }
    }
    return out;
  };
  const char* found[] = {
      // A PNG whose image data ends early: the row table leaked when libpng jumped out.
      "iVBORw0KGgoAAAANSUhEUgAAAAYAAAAFEAYAAAA2yEGlAAAAF0lEQVQImWNkYJCTs7GJimIhEjANAwAAcAgDkoyBrlIAAAAASUVOAESuQmCC",
  };
  for (const char* input : found) {
    const Bytes data = decode64(input);
    std::string error;
    EXPECT_FALSE(img::readImage(bytes(data), &error)) << input;
    EXPECT_FALSE(error.empty());
  }
}

// Real photographs made by other people, when ORVANE_TEST_MEDIA names a folder holding them.
TEST(ImageFiles, RealPhotosTurnUprightAsExpected) {
  // All four files must be there before anything is checked, and the skip names the first one
  // missing.
  for (const char* file : {"bug725582-testrotate.jpg", "bug725582-testrotate.png", "IMG_20191224_234846.jpg", "park.heic"})
    if (!testing_support::testMedia(file)) GTEST_SKIP() << testing_support::missingTestMedia(file);
  // This must come after the skip: `getenv` returns null for an unset variable, and a path cannot
  // be made from null.
  const fs::path dir = std::getenv("ORVANE_TEST_MEDIA");
  const auto rotated = img::readImage(fs::path(dir) / "bug725582-testrotate.jpg");
  const auto expected = img::readImage(fs::path(dir) / "bug725582-testrotate.png");
  ASSERT_TRUE(rotated && expected);
  // The JPEG holds turned pixels plus the orientation, and the PNG is the same picture already
  // upright, so turning the first must give the second.
  EXPECT_EQ(rotated->orientation, 6);
  const img::Bitmap upright = img::orientedUpright(rotated->bitmap, rotated->orientation);
  ASSERT_EQ(upright.width(), expected->bitmap.width());
  ASSERT_EQ(upright.height(), expected->bitmap.height());
  // Averages the absolute difference over the three colour channels and leaves alpha out. A mean
  // allows single samples to differ more, as at sharp edges, while a wrong turn would push it far
  // above the limit.
  double total = 0;
  for (int y = 0; y < upright.height(); ++y)
    for (int x = 0; x < upright.width(); ++x)
      for (int c = 0; c < 3; ++c) total += std::abs(int(upright.row(y)[4 * x + c]) - int(expected->bitmap.row(y)[4 * x + c]));
  EXPECT_LT(total / (upright.width() * upright.height() * 3.0), 3.0);  // JPEG decoders differ a little
  const auto properties = img::imageProperties(fs::path(dir) / "IMG_20191224_234846.jpg");
  ASSERT_TRUE(properties);
  EXPECT_EQ((*properties)["{Exif}"]["DateTimeOriginal"], "2019:12:24 23:48:46");
  EXPECT_TRUE((*properties)["{GPS}"].contains("Latitude"));
  EXPECT_FALSE(img::readImage(fs::path(dir) / "park.heic"));  // cut short on purpose
}
