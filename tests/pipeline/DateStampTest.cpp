/*
 * Checks the text of the date stamp, the glyph names it is drawn with, and the sizes of its block.
 * Two helpers supply a local time and photo metadata with one capture date; timestampText turns
 * them into a short string, which glyphNames splits into drawable pieces. The current time is
 * passed in, so the fallback to today gives the same text whenever the tests run.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "pipeline/DateStamp.h"

using namespace orvane;

namespace {

Clock::time_point localDate(int year, int month, int day) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0. A tm_isdst of -1 lets mktime work out
  // daylight saving, and noon keeps an hour's shift from changing the day.
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = 12, t.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&t));
}

img::Properties taken(const std::string& when) {
  img::Properties p = img::Properties::object();
  p["{Exif}"]["DateTimeOriginal"] = when;
  return p;
}

}  // namespace

TEST(DateStamp, TextAndGlyphsFromThePhotosDate) {
  const auto now = localDate(2026, 12, 13);
  // Day and month are padded to two places with a space, and the "t" between them stands for a
  // thin space: 5 March 2021 is " 5t 3'21".
  EXPECT_EQ(glyphNames(timestampText(taken("2021:03:05 10:20:30"), false, std::nullopt, now)),
            (std::vector<std::string>{"space", "5", "thin-space", "space", "3", "'", "2", "1"}));
  EXPECT_EQ(glyphNames(timestampText(taken("2021:12:25 23:59:59"), false, std::nullopt, now)),
            (std::vector<std::string>{"2", "5", "thin-space", "1", "2", "'", "2", "1"}));
  EXPECT_EQ(glyphNames("ORVANE"), (std::vector<std::string>{"o", "r", "v", "a", "n", "e"}));

  // Without a usable date: today.
  const std::string today = "13t12'26";
  EXPECT_EQ(timestampText(std::nullopt, false, std::nullopt, now), today);
  EXPECT_EQ(timestampText(img::Properties::object(), false, std::nullopt, now), today);
  EXPECT_EQ(timestampText(taken("21:03:05 10:20:30"), false, std::nullopt, now), today) << "a two-digit year";
  EXPECT_EQ(timestampText(taken("garbage"), false, std::nullopt, now), today);
  img::Properties notText = img::Properties::object();
  notText["{Exif}"]["DateTimeOriginal"] = 20210305;
  EXPECT_EQ(timestampText(notText, false, std::nullopt, now), today);

  // Videos use the movie's creation date, never the photo metadata.
  EXPECT_EQ(timestampText(taken("2021:12:25 23:59:59"), true, localDate(2019, 7, 4), now), " 4t 7'19");
  EXPECT_EQ(timestampText(std::nullopt, true, std::nullopt, now), today);
}

TEST(DateStamp, BlockGeometryAndRescaling) {
  const StampGeometry landscape = stampGeometry({4000, 3000});
  EXPECT_EQ(landscape.canvas, (img::Size{4000, 3000}));
  EXPECT_DOUBLE_EQ(landscape.blockHeight, 300);
  EXPECT_DOUBLE_EQ(landscape.origin.x, 4000 / 1.5);
  EXPECT_DOUBLE_EQ(landscape.origin.y, 0.85 * 3000);
  const StampGeometry portrait = stampGeometry({3000, 4000});
  EXPECT_EQ(portrait.canvas, (img::Size{4000, 3000})) << "made landscape, then turned";

  const img::Bitmap block = img::Bitmap::make(120, 40, img::PixelFormat::RGBA8);
  const img::Bitmap scaled = iTimestampManager::imageWithImage(block, {60, 20});
  EXPECT_EQ(scaled.width(), 60);
  EXPECT_EQ(scaled.height(), 20);
  // Source over target gives 120 / 60 = 2 and 40 / 10 = 4. Dividing both sides by 2 keeps the
  // proportions, so the result is 20 high although 10 was asked for.
  EXPECT_EQ(iTimestampManager::imageWithImage(block, {60, 10}).width(), 60) << "the smaller ratio decides";
  EXPECT_EQ(iTimestampManager::imageWithImage(block, {60, 10}).height(), 20);
  EXPECT_TRUE(iTimestampManager::imageWithImage(block, {0, 20}).empty());
  EXPECT_TRUE(iTimestampManager::imageWithImage(block, {0.5, 0.1}).empty()) << "half a pixel wide";
}
