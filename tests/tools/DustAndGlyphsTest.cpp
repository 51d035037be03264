// Checks on the dust textures the build wrote and on the date-stamp glyphs.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "tools/filmgen/DustTextures.h"
#include "tools/filmgen/Glyphs.h"

namespace fs = std::filesystem;

namespace {

// Channel 0 of an 8-bit RGBA PNG (empty when the file is not one).
std::vector<std::uint8_t> readGrey(const fs::path& file, int& width, int& height, bool& equalChannels, bool& opaque) {
  std::vector<std::uint8_t> grey;
  // Closes the file on every way out, including the error path below.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(std::fopen(file.c_str(), "rb"), std::fclose);
  std::FILE* in = closer.get();
  if (!in) return grey;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. Whatever was read until then is given
  // up and the list comes back empty.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_init_io(png, in);
  png_read_info(png, info);
  width = int(png_get_image_width(png, info));
  height = int(png_get_image_height(png, info));
  // Set only after the header was read, so a file that fails earlier leaves the caller's false
  // values in place.
  equalChannels = opaque = true;
  std::vector<std::uint8_t> row(std::size_t(width) * 4);
  grey.reserve(std::size_t(width) * height);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &row[std::size_t(x) * 4];
      equalChannels = equalChannels && p[0] == p[1] && p[1] == p[2];
      opaque = opaque && p[3] == 255;
      grey.push_back(p[0]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return grey;
}

}  // namespace

TEST(DustTextures, EachTextureIsSparseLightOnBlackAndCropsKeepTheirMarks) {
  const auto& recipes = filmgen::dustRecipes();
  ASSERT_EQ(recipes.size(), 20u);
  std::vector<std::vector<std::uint8_t>> all;
  for (const auto& recipe : recipes) {
    int w = 0, h = 0;
    bool equal = false, opaque = false;
    const auto grey = readGrey(fs::path(RESOURCES) / recipe.file, w, h, equal, opaque);
    // A wrong size ends the test here, because the crops and the comparison below index the pixels
    // by it.
    ASSERT_EQ(w, filmgen::kDustSide) << recipe.file;
    ASSERT_EQ(h, filmgen::kDustSide) << recipe.file;
    EXPECT_TRUE(equal && opaque) << recipe.file;
    const double n = double(grey.size());
    std::size_t zero = 0, over = 0;
    double sum = 0;
    int peak = 0;
    for (std::uint8_t v : grey) {
      // The comparisons count as 0 or 1, which makes these sums pixel counts.
      zero += v == 0;
      over += v > 25;  // above 0.1
      sum += v / 255.0;
      peak = std::max(peak, int(v));
    }
    // Nearly all of the texture is pure black. The limits on the mean and on the bright share also
    // have a lower end, so an empty texture fails as well.
    EXPECT_GE(zero / n, 0.95) << recipe.file;
    EXPECT_TRUE(sum / n >= 0.0005 && sum / n <= 0.02) << recipe.file << " mean " << sum / n;
    EXPECT_TRUE(over / n >= 0.0005 && over / n <= 0.025) << recipe.file << " share " << over / n;
    EXPECT_GE(peak, 230) << recipe.file;

    // The same seed draws the same texture, and tells where its specks are.
    const filmgen::DustTexture again = filmgen::makeDustTexture(recipe);
    const auto pixels = filmgen::dustPixels(again);
    // Every seventh pixel is compared to save time. The drawn pixels have four bytes each and the
    // list read from the file has one, hence 4 * i.
    for (std::size_t i = 0; i < grey.size(); i += 7) ASSERT_EQ(pixels[4 * i], grey[i]) << recipe.file;
    for (double aspect : {1.0, 4.0 / 3, 3.0 / 4, 16.0 / 9, 9.0 / 16}) {
      // The largest centred crop of that shape. For 3:4 a side of 1000 would give 750 x 1000,
      // starting at x = 125.
      const int cw = aspect >= 1 ? w : int(w * aspect), ch = aspect >= 1 ? int(h / aspect) : h;
      const int x0 = (w - cw) / 2, y0 = (h - ch) / 2;
      std::size_t cropOver = 0;
      for (int y = y0; y < y0 + ch; ++y)
        for (int x = x0; x < x0 + cw; ++x) cropOver += grey[std::size_t(y) * w + x] > 25;
      // The share of bright pixels in the crop divided by that of the whole texture: 1 means
      // evenly spread, and a low value means that the marks lie mostly in the parts cut off.
      const double ratio = (double(cropOver) / (double(cw) * ch)) / (over / n);
      EXPECT_TRUE(ratio >= 0.6 && ratio <= 1.6) << recipe.file << " crop " << aspect << " ratio " << ratio;
      int specks = 0;
      // A speck counts when its centre lies in the crop; the right and lower borders are already
      // outside.
      for (const auto& c : again.speckCentres) specks += c[0] >= x0 && c[0] < x0 + cw && c[1] >= y0 && c[1] < y0 + ch;
      EXPECT_GE(specks, 20) << recipe.file << " crop " << aspect;
    }
    all.push_back(grey);
  }
  // Distinct: the textures do not repeat each other (sampled correlation).
  const auto correlation = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Pearson's correlation over every third pixel: the covariance divided by the root of both
    // variances. Equal textures give 1 and unrelated ones about 0.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
      sa += a[i], sb += b[i], saa += double(a[i]) * a[i], sbb += double(b[i]) * b[i], sab += double(a[i]) * b[i], ++n;
    }
    const double cov = sab / n - sa / n * sb / n;
    return cov / std::sqrt((saa / n - sa / n * sa / n) * (sbb / n - sb / n * sb / n));
  };
  // Each pair is compared once, which makes 190 pairs for 20 textures.
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      EXPECT_LT(correlation(all[i], all[j]), 0.05) << recipes[i].file << " vs " << recipes[j].file;
}

TEST(Glyphs, NamesSizesPatternsAndColour) {
  const auto glyphs = filmgen::makeGlyphs();
  std::map<std::string, const filmgen::Glyph*> byName;
  // The map points into the glyph list, which must stay alive and unchanged while the map is in
  // use.
  for (const auto& g : glyphs) byName[g.name] = &g;
  // Two glyphs with one name would share an entry and make the count too small.
  ASSERT_EQ(byName.size(), 19u);
  const double cw = filmgen::glyphCellWidth();
  for (const auto& g : glyphs) {
    EXPECT_EQ(g.height, filmgen::kGlyphHeight) << g.name;
    // Only the thin space and the apostrophe are narrower than a full cell. The tolerance of one
    // pixel below allows for whole-pixel widths.
    const double want = g.name == "thin-space" ? 0.35 * cw : g.name == "'" ? 0.5 * cw : cw;
    EXPECT_NEAR(g.width, want, 1.0) << g.name;
    const auto alpha = [&](int x, int y) { return g.rgba[(std::size_t(y) * g.width + x) * 4 + 3] / 255.0; };
    // The strongest alpha on the four edges. Below 0.02 means at most 5 of 255, so the glow has
    // faded out before the cell ends.
    double rim = 0;
    for (int x = 0; x < g.width; ++x) rim = std::max({rim, alpha(x, 0), alpha(x, g.height - 1)});
    for (int y = 0; y < g.height; ++y) rim = std::max({rim, alpha(0, y), alpha(g.width - 1, y)});
    EXPECT_LT(rim, 0.02) << g.name << ": the glow is cut at the cell's edge";
    if (g.name == "space" || g.name == "thin-space") {
      for (std::size_t i = 3; i < g.rgba.size(); i += 4) ASSERT_EQ(g.rgba[i], 0) << g.name;
    }
    // Solid pixels are orange: hue 20-40°, saturated.
    for (std::size_t i = 0; i < g.rgba.size(); i += 4) {
      // Fainter pixels belong to the glow or to soft edges and are not held to this colour.
      if (g.rgba[i + 3] < 230) continue;
      const double r = g.rgba[i], gr = g.rgba[i + 1], b = g.rgba[i + 2];
      const double mx = std::max({r, gr, b}), mn = std::min({r, gr, b});
      ASSERT_GT((mx - mn) / mx, 0.5) << g.name;
      // The hue formula for colours whose largest channel is red. For example 255, 128, 0 gives 60
      // * 128 / 255, about 30 degrees.
      const double hue = 60 * (gr - b) / (mx - mn);  // red is the largest channel
      ASSERT_TRUE(hue >= 20 && hue <= 40) << g.name << " hue " << hue;
    }
  }
  // Which segments light up.
  const std::map<std::string, std::string> lit = {
      {"0", "abcdef"}, {"1", "bc"}, {"2", "abged"}, {"3", "abgcd"}, {"4", "fgbc"}, {"5", "afgcd"},
      {"6", "afgedc"}, {"7", "abc"}, {"8", "abcdefg"}, {"9", "abcdfg"}, {"o", "abcdef"}, {"a", "abcefg"}, {"e", "adefg"}};
  for (const auto& [name, segments] : lit) {
    const filmgen::Glyph& g = *byName.at(name);
    for (char s : std::string("abcdefg")) {
      // The centre is rounded to the nearest pixel, and the alpha there tells whether the segment
      // is lit.
      const filmgen::Point2 c = filmgen::segmentCentre(s);
      const double a = g.rgba[(std::size_t(std::lround(c.y)) * g.width + std::size_t(std::lround(c.x))) * 4 + 3] / 255.0;
      // An unlit segment may still catch some glow from its neighbours, so its limit is 0.3 and
      // not 0.
      if (segments.find(s) != std::string::npos)
        EXPECT_GT(a, 0.8) << name << " segment " << s;
      else
        EXPECT_LT(a, 0.3) << name << " segment " << s;
    }
  }
  // Screened over grey 128, the core of an 8 reads as a warm orange.
  {
    const filmgen::Glyph& eight = *byName.at("8");
    const filmgen::Point2 c = filmgen::segmentCentre('g');
    const std::uint8_t* p = &eight.rgba[(std::size_t(std::lround(c.y)) * eight.width + std::size_t(std::lround(c.x))) * 4];
    const double a = p[3] / 255.0, g0 = 128 / 255.0;
    double out[3];
    // Screen blending with the alpha applied to the glyph's colour first: g + s - g * s. A full
    // channel gives 255 over any grey, and an empty one leaves the 128 as it was.
    for (int k = 0; k < 3; ++k) out[k] = 255 * (g0 + a * p[k] / 255.0 - g0 * a * p[k] / 255.0);
    EXPECT_NEAR(out[0], 255, 3);
    EXPECT_NEAR(out[1], 200, 15);
    EXPECT_NEAR(out[2], 150, 20);
  }
  // Day and month are separated by a thin space, and the year is cut to its last two digits behind
  // an apostrophe.
  EXPECT_EQ(filmgen::dateRow(25, 12, 2021), (std::vector<std::string>{"2", "5", "thin-space", "1", "2", "'", "2", "1"}));
  // A one-digit day or month gets a blank cell in front instead of a 0, so the row keeps its eight
  // cells and its width.
  EXPECT_EQ(filmgen::dateRow(5, 3, 2021),
            (std::vector<std::string>{"space", "5", "thin-space", "space", "3", "'", "2", "1"}));
}
