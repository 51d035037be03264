/*
 * Draws one large picture that compares films side by side, with a column for each category and a
 * row for each film. A test chart and a scene, or a given photo, are prepared once at cell size.
 * makeContactSheet() sizes the sheet, draws the headings and the untreated pictures, and lists one
 * job per film. The jobs then run in parallel: each builds its film's lookup table, sends both
 * pictures through it and copies them to its own cell. Pictures are 8-bit RGBA with no padding
 * between rows, and the jobs take no lock because their cells do not overlap.
 */
#include "tools/filmgen/ContactSheet.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/filmgen/LookupImage.h"

namespace filmgen {
namespace {

// Labels are drawn at scale 2, where a letter is 14 pixels high. With the gap of 4 above it a
// label needs 18 of the 20 pixels, and a heading that starts at 8 ends at 22 of the 28.
constexpr int kCellW = 192, kCellH = 128, kLabelH = 20, kHeaderH = 28;

// A 5 x 7 pixel font for labels (upper case, digits and a few signs).
const std::map<char, std::array<const char*, 7>>& font() {
  // Each row string needs five characters, because text() reads columns 0 to 4 without a length
  // check. The map is built once on first use and only read afterwards, so parallel jobs can share
  // it.
  static const std::map<char, std::array<const char*, 7>> f = {
      {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
      {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
      {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
      {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
      {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
      {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
      {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
      {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
      {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
      {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
      {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
      {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
      {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
      {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
      {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
      {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
      {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
      {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
      {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
      {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
      {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
      {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
      {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
      {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
      {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
      {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
      {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
      {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
      {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
      {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
      {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
      {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
      {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
      {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
      {'&', {" ##  ", "#  # ", " ##  ", " #   ", "# # #", "#  # ", " ## #"}},
      {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
  };
  return f;
}

// Draws s with its top left corner at x, y, each font dot becoming a square of scale by scale
// pixels. Only the three colours are set, so the alpha already in the picture stays. At scale 2 a
// character takes 12 pixels, and "NO FILM" advances 84.
void text(Picture& p, int x, int y, const std::string& s, int scale, std::uint8_t shade) {
  for (char ch : s) {
    // toupper() is undefined for negative values, which a plain char above 127 can be; the cast
    // prevents that.
    const auto it = font().find(char(std::toupper(static_cast<unsigned char>(ch))));
    if (it != font().end()) {
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (it->second[row][col] != '#') continue;
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              const int px = x + col * scale + dx, py = y + row * scale + dy;
              // Cuts a label at the picture's edges. Without it, a long one would continue on the
              // next pixel row or write past the buffer.
              if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
              std::uint8_t* q = &p.rgba[(std::size_t(py) * p.width + px) * 4];
              q[0] = q[1] = q[2] = shade;
            }
        }
    }
    // Five columns and one of space. A character missing from the font advances too, and so leaves
    // a gap.
    x += 6 * scale;
  }
}

// Takes h in degrees from 0 up, s and v from 0 to 1. For h 210, s 0.6, v 0.9: c is 0.54, hp 3.5, x
// 0.27 and m 0.36, so sector 3 gives 0.36, 0.63, 0.90. At 360 hp wraps to 0, which is red again.
Triple hsvToRgb(double h, double s, double v) {
  const double c = v * s, hp = std::fmod(h / 60, 6), x = c * (1 - std::fabs(std::fmod(hp, 2) - 1)), m = v - c;
  Triple rgb{0, 0, 0};
  const int sector = int(hp);
  const double table[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
  for (int k = 0; k < 3; ++k) rgb[k] = table[sector % 6][k] + m;
  return rgb;
}

// Colours outside 0 to 1 are clamped, and 0.5 becomes 128. The position is not checked, so x and y
// have to lie inside the picture.
void put(Picture& p, int x, int y, double r, double g, double b) {
  std::uint8_t* q = &p.rgba[(std::size_t(y) * p.width + x) * 4];
  q[0] = std::uint8_t(std::lround(std::clamp(r, 0.0, 1.0) * 255));
  q[1] = std::uint8_t(std::lround(std::clamp(g, 0.0, 1.0) * 255));
  q[2] = std::uint8_t(std::lround(std::clamp(b, 0.0, 1.0) * 255));
  q[3] = 255;
}

// A drawn landscape: sky gradient, sun, hills, a figure with skin tones.
Picture makeScene(int w, int h) {
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  // Each pixel starts as sky and is overwritten by every later shape that covers it, so the order
  // of the tests decides what lies in front: the coat over the face, the face over the hills.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r = 0.40 + 0.5 * v, g = 0.60 + 0.3 * v, b = 0.85 + 0.1 * v;  // sky, lighter at the horizon
      if (std::hypot(u - 0.8, v - 0.2) < 0.07) r = g = 1, b = 0.9;          // sun
      // The two waves move the ridge between 0.50 and 0.74 of the height.
      const double hill = 0.62 + 0.08 * std::sin(u * 9) + 0.04 * std::sin(u * 23);
      if (v > hill) r = 0.18 + 0.1 * (v - hill), g = 0.38 - 0.2 * (v - hill), b = 0.12;  // foliage
      // Dividing by 0.6 narrows the shape to 0.054 of the width against 0.09 of the height. In a
      // 192 by 128 cell that is about 10 by 12 pixels from the centre, nearly round.
      if (std::hypot((u - 0.3) / 0.6, v - 0.55) < 0.09) r = 0.85, g = 0.62, b = 0.5;      // a face
      if (std::fabs(u - 0.3) < 0.05 && v > 0.64) r = 0.75, g = 0.1, b = 0.12;              // a red coat
      put(p, x, y, r, g, b);
    }
  return p;
}

// Looks each colour up in a table of 64 steps per channel and blends the eight nodes around it by
// distance. The output starts as a copy, so alpha passes through unchanged.
Picture applyTable(const std::vector<std::uint8_t>& table, const Picture& in) {
  Picture out = in;
  for (std::size_t i = 0; i < in.rgba.size(); i += 4) {
    double q[3];
    int base[3];
    for (int c = 0; c < 3; ++c) {
      q[c] = in.rgba[i + c] / 255.0 * 63;
      // The base stops at 62 so that base + 1 is still a node. The value 255 maps to 63, which
      // becomes base 62 with fraction 1; 128 maps to about 31.62, base 31 with fraction 0.62.
      base[c] = std::min(int(q[c]), 62);
      q[c] -= base[c];
    }
    double acc[3] = {0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner choose the lower or upper node on each axis. The eight weights
      // add up to 1, so the blend stays within 0 to 255 and needs no clamp.
      const int dr = corner & 1, dg = corner >> 1 & 1, db = corner >> 2 & 1;
      const double w = (dr ? q[0] : 1 - q[0]) * (dg ? q[1] : 1 - q[1]) * (db ? q[2] : 1 - q[2]);
      const std::uint8_t* n = node(table, base[0] + dr, base[1] + dg, base[2] + db);
      for (int c = 0; c < 3; ++c) acc[c] += w * n[c];
    }
    for (int c = 0; c < 3; ++c) out.rgba[i + c] = std::uint8_t(std::lround(acc[c]));
  }
  return out;
}

// Copies whole rows, alpha included, without clipping: p has to fit into the sheet at x0, y0.
void blit(Picture& sheet, const Picture& p, int x0, int y0) {
  for (int y = 0; y < p.height; ++y)
    std::copy_n(&p.rgba[std::size_t(y) * p.width * 4], std::size_t(p.width) * 4,
                &sheet.rgba[(std::size_t(y0 + y) * sheet.width + x0) * 4]);
}

}  // namespace

Picture makeChart(int w, int h) {
  Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  // In a chart 128 high, the ramp takes rows 0 to 15, the hue sweeps rows 16 to 79 in bands of 16,
  // and the patches the rest.
  const int rampH = h / 8;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Dividing by w - 1 lets the last column reach exactly 1, so the ramp ends in pure white.
      // The width has to be more than 1.
      const double u = double(x) / (w - 1);
      if (y < rampH) {
        put(p, x, y, u, u, u);  // grey ramp
      } else if (y < h * 5 / 8) {
        // Hue sweeps: four bands of saturation and value.
        const int band = (y - rampH) * 4 / (h * 5 / 8 - rampH);
        const double sat[4] = {1.0, 0.6, 0.3, 0.8}, val[4] = {1.0, 0.9, 0.8, 0.45};
        const Triple c = hsvToRgb(u * 360, sat[band], val[band]);
        put(p, x, y, c[0], c[1], c[2]);
      } else {
        // Patches: skin, darker skin, sky, foliage, red, yellow, blue, white.
        const double patches[8][3] = {{0.80, 0.60, 0.50}, {0.55, 0.38, 0.28}, {0.40, 0.60, 0.85}, {0.30, 0.42, 0.18},
                                      {0.80, 0.10, 0.12}, {0.95, 0.85, 0.15}, {0.12, 0.20, 0.70}, {0.95, 0.95, 0.93}};
        const int k = std::min(7, x * 8 / w);
        put(p, x, y, patches[k][0], patches[k][1], patches[k][2]);
      }
    }
  return p;
}

Picture fitted(const Picture& source, int width, int height) {
  Picture out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  // The larger ratio fills the whole target, and what sticks out is cropped evenly on both sides.
  // For 4000 by 3000 into 192 by 128 the scale is 0.048, the crop is 4000 by about 2667, and y0 is
  // about 167. The source may not be empty, since its sizes are divisors.
  const double scale = std::max(double(width) / source.width, double(height) / source.height);
  const double cropW = width / scale, cropH = height / scale;
  const double x0 = (source.width - cropW) / 2, y0 = (source.height - cropH) / 2;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Average the source pixels the output pixel covers.
      const int sx0 = int(x0 + x / scale), sx1 = std::max(sx0 + 1, int(x0 + (x + 1) / scale));
      // The range holds at least one row even when the source is smaller than the target, so
      // enlarging repeats pixels.
      const int sy0 = int(y0 + y / scale), sy1 = std::max(sy0 + 1, int(y0 + (y + 1) / scale));
      double acc[3] = {0, 0, 0};
      int n = 0;
      // Rounding at the far edge must not read past the source. Should no pixel remain, the
      // divisor below is still 1 and the result is black.
      for (int sy = sy0; sy < std::min(sy1, source.height); ++sy)
        for (int sx = sx0; sx < std::min(sx1, source.width); ++sx, ++n)
          for (int c = 0; c < 3; ++c) acc[c] += source.rgba[(std::size_t(sy) * source.width + sx) * 4 + c];
      for (int c = 0; c < 3; ++c) out.rgba[(std::size_t(y) * width + x) * 4 + c] = std::uint8_t(std::lround(acc[c] / std::max(n, 1)));
      out.rgba[(std::size_t(y) * width + x) * 4 + 3] = 255;
    }
  return out;
}

Picture makeContactSheet(const FilmSet& films, const Picture& photo) {
  const Picture chart = makeChart(kCellW, kCellH);
  const Picture scene = photo.rgba.empty() ? makeScene(kCellW, kCellH) : fitted(photo, kCellW, kCellH);
  // Columns: the categories; rows: the films of each, the unfilmed original on top.
  int rows = 0;
  // The tallest column sets the number of rows. A film whose category is not in the list is
  // neither counted here nor drawn later.
  for (const auto& [number, label] : films.categories) {
    int count = 0;
    for (const auto& f : films.films) count += f.category == number;
    rows = std::max(rows, count);
  }
  const int columns = int(films.categories.size());
  // A cell holds the chart and the scene next to each other with 8 pixels to spare, 392 by 148 in
  // all. Three categories with at most five films give a sheet of 1184 by 924.
  const int cellW = 2 * kCellW + 8, cellH = kCellH + kLabelH;
  Picture sheet{columns * cellW + 8, kHeaderH + (rows + 1) * cellH + 8, {}};
  // Fills every byte with dark grey, alpha too, so the loop after it makes the sheet opaque again.
  sheet.rgba.assign(std::size_t(sheet.width) * sheet.height * 4, 24);
  for (std::size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;

  // Points into films.films, which does not change during this call.
  struct Job { const FilmDefinition* film; int column, row; };
  std::vector<Job> jobs;
  for (int c = 0; c < columns; ++c) {
    const auto& [number, label] = films.categories[std::size_t(c)];
    text(sheet, 8 + c * cellW, 8, label, 2, 230);
    // Row 0 belongs to the untreated pictures, so films start at 1.
    int row = 1;
    for (const auto& f : films.films)
      if (f.category == number) jobs.push_back({&f, c, row++});
    // The original at the head of every column, for comparison.
    blit(sheet, chart, 8 + c * cellW, kHeaderH);
    blit(sheet, scene, 8 + c * cellW + kCellW, kHeaderH);
    text(sheet, 8 + c * cellW, kHeaderH + kCellH + 4, "NO FILM", 2, 150);
  }
  // Headings and originals are finished before this starts, and it returns only after the last
  // job. Cells stay apart as long as a film name has at most 32 characters, which fit the column
  // at 12 pixels each; text() clips at the sheet's edge, not at the cell's.
  tbb::parallel_for(std::size_t(0), jobs.size(), [&](std::size_t i) {
    const Job& job = jobs[i];
    const FilmModel model(job.film->parameters);
    const std::vector<std::uint8_t> table = makeLookupImage(&model);
    // Column 1, row 2 starts at x 400 and y 324.
    const int x = 8 + job.column * cellW, y = kHeaderH + job.row * cellH;
    blit(sheet, applyTable(table, chart), x, y);
    blit(sheet, applyTable(table, scene), x + kCellW, y);
    text(sheet, x, y + kCellH + 4, job.film->name, 2, 230);
  });
  return sheet;
}

}  // namespace filmgen
