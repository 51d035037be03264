// Checks on every generated film table (the files the build wrote), numbered as in the
// film notes: format, identity, monotonicity, smoothness, neutral axis, black and white,
// interior clipping, memory colours, distinctness, determinism.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <set>

#include "catalog/JsonRecord.h"
#include "catalog/QELFilm.h"
#include "tests/tools/FilmSet.h"
#include "tools/filmgen/FilmDefinitions.h"
#include "tools/filmgen/LookupImage.h"

namespace fs = std::filesystem;
using filmgen::FilmDefinition;

namespace {

using film_tests::films;

// What one PNG yields. The defaults double as the failure value: a file that cannot be opened or
// decoded gives width 0 and no pixels, so the tests' size checks report it.
struct Png {
  int width = 0, height = 0;
  bool colourChunks = false;
  std::vector<std::uint8_t> rgba;
};

Png readPng(const fs::path& file) {
  Png out;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so the structs and the file are
  // released here and an empty Png is returned in place of a half-read one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
    return Png{};
  }
  png_init_io(png, in);
  png_read_info(png, info);
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  out.colourChunks = png_get_valid(png, info, PNG_INFO_iCCP | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_sRGB) != 0;
  // No conversion is asked of libpng, so the bytes compared are those stored in the file. In any
  // other pixel format rgba stays empty although width and height are set. A 512 by 512 table
  // gives 1,048,576 bytes.
  if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA) {
    out.rgba.resize(std::size_t(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) png_read_row(png, out.rgba.data() + std::size_t(y) * out.width * 4, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return out;
}

// Decodes each file once and keeps it for the whole run. Inserting into a std::map does not move
// existing entries, so a returned reference stays valid while other tables load; the pairwise
// comparison holds two at once.
const std::vector<std::uint8_t>& table(const std::string& file) {
  static std::map<std::string, std::vector<std::uint8_t>> cache;
  auto it = cache.find(file);
  if (it == cache.end()) it = cache.emplace(file, readPng(fs::path(RESOURCES) / file).rgba).first;
  return it->second;
}

using RGB = std::array<double, 3>;

// The table cell an sRGB input in [0, 255] falls in, and where inside it.
struct Cell {
  // The lower node on each axis, 0 to 62, so base + 1 is always a node too. The fraction f runs
  // from 0 to 1 and reaches 1 only at the top of the range.
  int base[3];
  double f[3];
};
Cell cellOf(const RGB& in) {
  Cell cell;
  for (int c = 0; c < 3; ++c) {
    // 64 nodes leave 63 intervals. An input of 128 gives 128 / 255 * 63 = 31.62, so base 31 and
    // fraction 0.62.
    const double q = std::clamp(in[c], 0.0, 255.0) / 255.0 * 63;
    // An input of 255 gives q = 63. The cap makes that base 62 with fraction 1, which lands on the
    // last node without reading past it.
    cell.base[c] = std::min(int(q), 62);
    cell.f[c] = q - cell.base[c];
  }
  return cell;
}

// Trilinear through the 8-bit table.
RGB applyTable(const std::vector<std::uint8_t>& t, const RGB& in) {
  const auto [base, f] = cellOf(in);
  RGB out{0, 0, 0};
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of corner choose the lower or upper node on each axis: corner 5, binary 101,
    // is upper red, lower green, upper blue.
    const int dr = corner & 1, dg = corner >> 1 & 1, db = corner >> 2 & 1;
    // The eight weights sum to 1, so the result never leaves the range of the eight node values.
    const double w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
    const std::uint8_t* n = filmgen::node(t, base[0] + dr, base[1] + dg, base[2] + db);
    for (int c = 0; c < 3; ++c) out[c] += w * n[c];
  }
  return out;
}

// The same look-up with tetrahedral interpolation, which some renderers use.
RGB applyTetrahedral(const std::vector<std::uint8_t>& t, const RGB& in) {
  const auto [base, f] = cellOf(in);
  // Walk from the base corner to the far corner along the axes in order of their fractions.
  int order[3] = {0, 1, 2};
  // Largest fraction first. Fractions of 0.2, 0.7 and 0.5 walk green, blue, red, which weights the
  // four visited nodes 0.3, 0.2, 0.3 and 0.2, again summing to 1.
  std::sort(order, order + 3, [&](int a, int b) { return f[a] > f[b]; });
  int corner[3] = {base[0], base[1], base[2]};
  RGB out;
  const std::uint8_t* previous = filmgen::node(t, corner[0], corner[1], corner[2]);
  for (int c = 0; c < 3; ++c) out[c] = previous[c];
  for (int k = 0; k < 3; ++k) {
    ++corner[order[k]];
    const std::uint8_t* next = filmgen::node(t, corner[0], corner[1], corner[2]);
    // Each step adds its axis's fraction of the change between two neighbouring corners, so four
    // nodes are read where the trilinear version reads eight.
    for (int c = 0; c < 3; ++c) out[c] += f[order[k]] * (double(next[c]) - double(previous[c]));
    previous = next;
  }
  return out;
}

// Takes sRGB codes on the 0 to 255 scale, not 0 to 1, and returns L*, a*, b* in the same array
// type. White, 255 on all channels, comes out at L* 100 with a* and b* close to 0.
RGB lab(const RGB& srgb) {
  double lin[3];
  for (int c = 0; c < 3; ++c) lin[c] = filmgen::srgbDecode(std::clamp(srgb[c] / 255.0, 0.0, 1.0));
  const double X = (0.412391 * lin[0] + 0.357584 * lin[1] + 0.180481 * lin[2]) / 0.95047;
  const double Y = 0.212639 * lin[0] + 0.715169 * lin[1] + 0.072192 * lin[2];
  const double Z = (0.019331 * lin[0] + 0.119195 * lin[1] + 0.950532 * lin[2]) / 1.08883;
  // Below the threshold a straight line replaces the cube root, whose slope is unbounded at zero.
  // Black gives f = 16 / 116 and so L* = 0.
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
  return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// Expects a Lab triple although the type is called RGB, as do hue and deltaE below.
double chroma(const RGB& l) { return std::hypot(l[1], l[2]); }
// Degrees from 0 up to 360. atan2 gives blues a negative angle, so -90 becomes 270; the sky limits
// of 240 to 290 rely on this.
double hue(const RGB& l) {
  const double h = std::atan2(l[2], l[1]) * 180 / M_PI;
  return h < 0 ? h + 360 : h;
}
double deltaE(const RGB& a, const RGB& b) { return std::hypot(a[0] - b[0], std::hypot(a[1] - b[1], a[2] - b[2])); }

// Decides which neutral-axis rule a film must meet. The comparisons are exact, so the smallest
// tint, fade, stain or white shift moves a film to the comparison with its own float model.
bool untinted(const FilmDefinition& f) {
  const auto& p = f.parameters;
  return !p.tint && p.neutralize == 1 && p.white == filmgen::Triple{1, 1, 1} && p.fade == filmgen::Triple{0, 0, 0} &&
         p.stain == filmgen::Triple{0, 0, 0};
}

}  // namespace

TEST(FilmTables, FormatAndIdentity) {  // T1, T2, T3
  const Png identity = readPng(fs::path(RESOURCES) / "lookup.png");
  // Fatal, because a missing file gives width 0 and the node reads further down need the pixels.
  ASSERT_EQ(identity.width, 512);
  EXPECT_FALSE(identity.colourChunks);
  EXPECT_EQ(identity.rgba, filmgen::makeLookupImage(nullptr));
  for (int b = 0; b < 64; ++b)
    for (int g = 0; g < 64; ++g)
      for (int r = 0; r < 64; ++r) {
        const std::uint8_t* n = filmgen::node(identity.rgba, r, g, b);
        // Node r holds r * 255 / 63 rounded: node 1 is 4.05 and stored as 4, node 31 is 125.48 and
        // stored as 125.
        ASSERT_EQ(n[0], std::lround(r * 255.0 / 63));
        ASSERT_EQ(n[1], std::lround(g * 255.0 / 63));
        ASSERT_EQ(n[2], std::lround(b * 255.0 / 63));
      }
  // All 16.7 million colours go through the identity table. Rounding a node costs at most half a
  // code and interpolation cannot enlarge that, so a limit of one code leaves room only for
  // arithmetic noise.
  double worst = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const RGB out = applyTable(identity.rgba, {double(r), double(g), double(b)});
        worst = std::max({worst, std::fabs(out[0] - r), std::fabs(out[1] - g), std::fabs(out[2] - b)});
      }
  EXPECT_LE(worst, 1.0);
  for (const FilmDefinition& f : films().films) {
    const Png p = readPng(fs::path(RESOURCES) / f.file);
    ASSERT_EQ(p.width, 512) << f.file;
    ASSERT_EQ(p.height, 512) << f.file;
    EXPECT_FALSE(p.colourChunks) << f.file;
    ASSERT_EQ(p.rgba.size(), 512u * 512 * 4) << f.file;
    // Alpha is every fourth byte, starting at index 3, and must be fully opaque.
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255) << f.file;
  }
}

TEST(FilmTables, MonotoneSmoothAndUnclipped) {  // T5, T6, T9
  for (const FilmDefinition& f : films().films) {
    const auto& t = table(f.file);
    int bigDrops = 0, interiorClipped = 0, largestStep = 0;
    std::vector<int> second;
    for (int b = 0; b < 64; ++b)
      for (int g = 0; g < 64; ++g)
        for (int r = 0; r < 64; ++r) {
          const std::uint8_t* n = filmgen::node(t, r, g, b);
          const int idx[3] = {r, g, b};
          for (int axis = 0; axis < 3; ++axis) {
            if (idx[axis] == 63) continue;
            int next[3] = {r, g, b};
            ++next[axis];
            const std::uint8_t* m = filmgen::node(t, next[0], next[1], next[2]);
            // Raising one input by a node may lower the same output channel by one code, which
            // 8-bit rounding can cause. 120 to 119 passes, 120 to 118 counts as a drop.
            if (int(m[axis]) < int(n[axis]) - 1) ++bigDrops;
            for (int c = 0; c < 3; ++c) largestStep = std::max(largestStep, std::abs(int(m[c]) - int(n[c])));
            // The second difference needs a neighbour on both sides, so the first node of an axis
            // is left out here and the last one was skipped above.
            if (idx[axis] == 0) continue;
            int prev[3] = {r, g, b};
            --prev[axis];
            const std::uint8_t* l = filmgen::node(t, prev[0], prev[1], prev[2]);
            int worst = 0;
            // Zero on a straight line. Neighbouring codes 100, 104, 109 give 100 - 208 + 109 = 1.
            // The worst of the three channels is kept for each node and axis.
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(l[c]) - 2 * int(n[c]) + int(m[c])));
            second.push_back(worst);
          }
          // Only nodes away from all six faces count: the faces of the cube may reach 0 or 255,
          // while an interior node there means lost detail.
          const bool interior = r > 0 && r < 63 && g > 0 && g < 63 && b > 0 && b < 63;
          if (interior && (n[0] == 0 || n[0] == 255 || n[1] == 0 || n[1] == 255 || n[2] == 0 || n[2] == 255))
            ++interiorClipped;
        }
    std::sort(second.begin(), second.end());
    // Reads a position in the sorted list, so the sort has to come first. The index is rounded
    // down.
    const auto percentile = [&](double p) { return second[std::size_t(p * double(second.size() - 1))]; };
    EXPECT_EQ(bigDrops, 0) << f.name;
    EXPECT_LE(percentile(0.99), 3) << f.name;
    EXPECT_LE(percentile(0.999), 5) << f.name;
    EXPECT_LE(second.back(), 8) << f.name;
    EXPECT_LE(largestStep, 16) << f.name;
    EXPECT_EQ(interiorClipped, 0) << f.name;
  }
}

TEST(FilmTables, NeutralAxisAndBlackAndWhite) {  // T7, T8
  for (const FilmDefinition& f : films().films) {
    const auto& t = table(f.file);
    // Below any lightness, so the first grey always passes.
    double previousL = -1;
    double worstChroma = 0;
    for (int v = 0; v < 256; ++v) {
      const RGB l = lab(applyTable(t, {double(v), double(v), double(v)}));
      // Each grey may be at most 0.3 L* darker than the one before it, which allows for 8-bit
      // rounding but not for a visible reversal.
      EXPECT_GE(l[0], previousL - 0.3) << f.name << " grey " << v;
      previousL = l[0];
      if (l[0] >= 10 && l[0] <= 95) worstChroma = std::max(worstChroma, chroma(l));
    }
    if (untinted(f)) {
      EXPECT_LE(worstChroma, 2.0) << f.name;
    } else {
      // Designed casts: the table keeps the float model's chroma on the grey axis.
      const filmgen::FilmModel model(f.parameters);
      for (int v = 0; v < 256; v += 5) {
        const RGB table = lab(applyTable(t, {double(v), double(v), double(v)}));
        const filmgen::Triple exact = model.apply({v / 255.0, v / 255.0, v / 255.0});
        // The model works from 0 to 1 and lab expects codes, hence the factor 255.
        const RGB floatModel = lab({exact[0] * 255, exact[1] * 255, exact[2] * 255});
        if (table[0] < 10 || table[0] > 95) continue;
        EXPECT_NEAR(chroma(table), chroma(floatModel), 1.5) << f.name << " grey " << v;
      }
    }
    if (f.parameters.kind == filmgen::Kind::BlackAndWhite && untinted(f)) {
      for (std::size_t i = 0; i < t.size(); i += 4) ASSERT_TRUE(t[i] == t[i + 1] && t[i + 1] == t[i + 2]) << f.name;
      // Colours the film sees as equally bright come out as the same grey.
      const auto& p = f.parameters;
      double weights[3], sum = 0;
      // Each weight is stored and added to the sum in one expression. Dividing by the sum later
      // makes the weights total 1, so a grey input keeps its own exposure.
      for (int c = 0; c < 3; ++c) sum += weights[c] = p.bw[c] * p.filt[c];
      // A fixed seed draws the same colours on every run, so a failure can be repeated.
      std::mt19937 random(8);
      for (int k = 0; k < 200; ++k) {
        // These are node indices, 0 to 63, not codes. The factor 4.047619 is 255 / 63 and turns
        // index 63 into code 255.
        const RGB colour{double(random() % 64), double(random() % 64), double(random() % 64)};
        double exposure = 0;
        for (int c = 0; c < 3; ++c) exposure += weights[c] / sum * filmgen::srgbDecode(colour[c] * 4.047619 / 255);
        // The equivalent grey in node units, so its whole part is a node on the grey axis and the
        // rest is the fraction between two nodes.
        const double grey = filmgen::srgbEncode(exposure) * 63;
        // Compare at nodes: the colour's node and the grey's position on the grey axis.
        const std::uint8_t* n = filmgen::node(t, int(colour[0]), int(colour[1]), int(colour[2]));
        const int g0 = std::min(int(grey), 62);
        const double gf = grey - g0;
        const double expected = (1 - gf) * filmgen::node(t, g0, g0, g0)[0] + gf * filmgen::node(t, g0 + 1, g0 + 1, g0 + 1)[0];
        // The allowance is 1 code at a node, where gf is 0, and rises to 1 + 8 * 0.25 = 3 codes
        // halfway between two nodes.
        EXPECT_NEAR(n[0], expected, 1.0 + 8 * gf * (1 - gf)) << f.name;  // plus the grey axis's own interpolation
      }
    }
  }
}

TEST(FilmTables, MemoryColoursAndDistinctness) {  // T11, T12
  std::mt19937 random(12);
  std::vector<RGB> chart;
  for (int i = 0; i < 300; ++i)
    chart.push_back({double(random() % 256), double(random() % 256), double(random() % 256)});
  // Eleven greys from 0 to 255 join the 300 random colours, so differences in tone on the neutral
  // axis count as well.
  for (int i = 0; i <= 10; ++i) chart.push_back({i * 25.5, i * 25.5, i * 25.5});
  const std::vector<std::uint8_t> identity = filmgen::makeLookupImage(nullptr);
  const auto meanDelta = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (const RGB& c : chart) sum += deltaE(lab(applyTable(a, c)), lab(applyTable(b, c)));
    return sum / double(chart.size());
  };
  for (const FilmDefinition& f : films().films) {
    const auto& t = table(f.file);
    // Every film, whatever its category, must change the chart by a mean of at least 5 from the
    // identity.
    EXPECT_GE(meanDelta(t, identity), 5.0) << f.name;
    if (f.category > 1) continue;  // memory colours: negative and slide films
    const RGB skinIn = lab({204, 153, 128}), skin = lab(applyTable(t, {204, 153, 128}));
    EXPECT_TRUE(hue(skin) >= 45 && hue(skin) <= 70) << f.name << " skin hue " << hue(skin);
    // Chroma is judged relative to the untouched skin colour, so the limits allow from 0.6 to 1.9
    // times the input's saturation.
    const double ratio = chroma(skin) / chroma(skinIn);
    EXPECT_TRUE(ratio >= 0.6 && ratio <= 1.9) << f.name << " skin chroma x" << ratio;
    const RGB sky = lab(applyTable(t, {102, 153, 217}));
    EXPECT_TRUE(hue(sky) >= 240 && hue(sky) <= 290) << f.name << " sky hue " << hue(sky);
  }
  // Starting j after i compares each pair once and never a film with itself. Films of different
  // categories may look alike.
  for (std::size_t i = 0; i < films().films.size(); ++i)
    for (std::size_t j = i + 1; j < films().films.size(); ++j) {
      const FilmDefinition &a = films().films[i], &b = films().films[j];
      if (a.category != b.category) continue;
      EXPECT_GE(meanDelta(table(a.file), table(b.file)), 1.5) << a.name << " vs " << b.name;
    }
}

TEST(FilmTables, TheBuildsTablesAreTheModelsAndRepeatable) {  // T4, T13
  // A few films regenerated here must equal the files, and two runs equal each other.
  for (const char* name : {"Kingfisher 50", "Attic Sepia", "Cross Street"}) {
    const auto it = std::find_if(films().films.begin(), films().films.end(), [&](const auto& f) { return f.name == name; });
    // Fatal, because a name missing from the definitions would leave the iterator at the end, and
    // it is dereferenced next.
    ASSERT_NE(it, films().films.end());
    const filmgen::FilmModel model(it->parameters);
    const auto once = filmgen::makeLookupImage(&model);
    EXPECT_EQ(once, filmgen::makeLookupImage(&model)) << name;
    EXPECT_EQ(once, table(it->file)) << name;
  }
}

// Lab (D65) to sRGB codes, and whether the colour lies inside the sRGB cube.
namespace {

// The inverse of lab. out is written even when the result is false, with the channels clamped into
// range, so callers that ignore the result still get a usable colour.
bool labToSrgb(const RGB& lab, RGB& out) {
  const double fy = (lab[0] + 16) / 116, fx = fy + lab[1] / 500, fz = fy - lab[2] / 200;
  // The threshold is the one in lab, tested on the cube of f, so both directions change formula at
  // the same point.
  const auto inv = [](double f) { return f * f * f > 0.008856 ? f * f * f : (f - 16.0 / 116) / 7.787; };
  const double X = inv(fx) * 0.95047, Y = inv(fy), Z = inv(fz) * 1.08883;
  const double lin[3] = {3.240970 * X - 1.537383 * Y - 0.498611 * Z, -0.969244 * X + 1.875968 * Y + 0.041555 * Z,
                         0.055630 * X - 0.203977 * Y + 1.056972 * Z};
  bool inside = true;
  for (int c = 0; c < 3; ++c) {
    // Tested on the unclamped value; after the clamp every colour would seem to be inside.
    inside = inside && lin[c] >= 0 && lin[c] <= 1;
    out[c] = filmgen::srgbEncode(std::clamp(lin[c], 0.0, 1.0)) * 255;
  }
  return inside;
}

}  // namespace

TEST(FilmTables, ChromaRampsStaySmooth) {  // T10, trilinear and tetrahedral
  for (const FilmDefinition& f : films().films)
   for (auto interpolate : {applyTable, applyTetrahedral}) {
    const auto& t = table(f.file);
    // 24 hues, 15 degrees apart, at three lightnesses make 72 ramps for each film and
    // interpolation.
    for (int h = 0; h < 24; ++h)
      for (double L : {30.0, 50.0, 70.0}) {
        const double angle = h * 15 * M_PI / 180;
        // The largest chroma of this hue and lightness inside sRGB.
        double lo = 0, hi = 200;
        RGB rgb;
        // Bisection: an inside colour raises lo and an outside one lowers hi. Forty halvings of
        // 200 leave a gap of about 2e-10, and lo is used because it stays on the inside.
        for (int i = 0; i < 40; ++i) {
          const double mid = (lo + hi) / 2;
          (labToSrgb({L, mid * std::cos(angle), mid * std::sin(angle)}, rgb) ? lo : hi) = mid;
        }
        // Distances are taken from what the film makes of the grey of this lightness, so a cast on
        // the neutral axis is not mistaken for chroma.
        labToSrgb({L, 0, 0}, rgb);
        const RGB grey = lab(interpolate(t, rgb));
        double previousDistance = 0, previousHue = 0;
        for (int step = 1; step <= 32; ++step) {
          const double C = lo * step / 32;
          labToSrgb({L, C * std::cos(angle), C * std::sin(angle)}, rgb);
          const RGB out = lab(interpolate(t, rgb));
          const double da = out[1] - grey[1], db = out[2] - grey[2];
          const double distance = std::hypot(da, db), hueAngle = std::atan2(db, da);
          if (step > 1) {
            // The last three of the 32 steps, next to the gamut boundary, get looser limits.
            const bool edge = step > 29;
            EXPECT_GE(distance, previousDistance - (edge ? 8.0 : 1.5))
                << f.name << " hue " << h * 15 << " L* " << L << " step " << step;
            // The hue difference as a length in Lab. Distances 40 and 42 with 0.05 radians between
            // them give about 2.05. Taking the sine of the half angle also makes a jump from 3.1
            // to -3.1 radians count as the small turn it is.
            const double dH = 2 * std::sqrt(distance * previousDistance) * std::fabs(std::sin((hueAngle - previousHue) / 2));
            EXPECT_LE(dH, edge ? 10.0 : 4.0) << f.name << " hue " << h * 15 << " L* " << L << " step " << step;
          }
          previousDistance = distance;
          previousHue = hueAngle;
        }
      }
  }
}

TEST(FilmTables, TheCatalogueNamesExistingImagesOnce) {
  std::ifstream in(fs::path(RESOURCES) / "FreeLookups.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto catalogue = orvane::json::decode<orvane::QELFilmCategoryContainer>(text);
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->qelFilmCategories.size(), 5u);
  std::set<std::string> ids;
  std::size_t films = 0;
  for (int k = 0; k < 5; ++k) {
    const auto& category = catalogue->qelFilmCategories[std::size_t(k)];
    // The stored category number must equal the position in the list, so the order in the file
    // matters.
    EXPECT_EQ(category.filterCategory, k);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(category.qelFilmPacks.empty());
    EXPECT_TRUE(category.qelFilmPacks.front().qelFilms.front().isNone) << "category " << k;
    for (const auto& pack : category.qelFilmPacks) {
      EXPECT_TRUE(pack.qelFilms.front().isFirstInPack);
      for (const auto& film : pack.qelFilms) {
        // insert reports false for an id already present, and the set spans all categories, so an
        // id may not recur even in another pack.
        EXPECT_TRUE(ids.insert(film.lookupId).second) << film.lookupId;
        EXPECT_TRUE(fs::exists(fs::path(RESOURCES) / film.lookupImageName)) << film.lookupImageName;
        // The "none" entries do not count, so the minimum of 45 is met by real films alone.
        films += film.isNone ? 0 : 1;
      }
    }
  }
  EXPECT_GE(films, 45u);
}
