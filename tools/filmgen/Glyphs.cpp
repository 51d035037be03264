/*
 * Draws each date-stamp character as an RGBA picture with a soft glow, and turns a date into the
 * row of glyph names that spells it. A name goes to shapeOf for its strokes, render samples those
 * strokes in upright coordinates into a coverage map, and two blurs of that map become the glow
 * and the halo. segmentCentre applies forwards the slant that render undoes, so the two must
 * change together.
 */
#include "tools/filmgen/Glyphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace filmgen {
namespace {

constexpr double H = kGlyphHeight;
// The body is inset by PAD on every side to leave room for the glow. With H = 256, PAD is 41.6,
// the body is 172.8 high and 89.9 wide, and a stroke is 25.9 thick.
constexpr double PAD = 0.1625 * H;
constexpr double BH = H - 2 * PAD;
constexpr double BW = 0.52 * BH;
constexpr double T = 0.15 * BH;
constexpr double G = 0.025 * BH;
const double kSlant = std::tan(8 * 3.14159265358979323846 / 180);
// The slant moves the top of the body right by BH * kSlant, about 24.3, so the cell is wider by
// that much: 197.3, which render rounds to 197.
const double CW = BW + BH * kSlant + 2 * PAD;

// Centre lines of the strokes, half a thickness inside the body so that their outer edges touch
// its box.
constexpr double xL = T / 2, xR = BW - T / 2, yT = T / 2, yM = BH / 2, yB = BH - T / 2;

using Polygon = std::vector<Point2>;

// A stroke between two points: a hexagon with 45° bevelled points at both ends.
Polygon stroke(Point2 p0, Point2 p1, double width = T) {
  // The two ends must differ, because the direction is divided by their distance. The tips are
  // corners 0 and 3 of the result, which segmentCentre relies on.
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
  const double ux = dx / len, uy = dy / len, nx = -uy, ny = ux, h = width / 2;
  return {p0,
          {p0.x + h * ux + h * nx, p0.y + h * uy + h * ny},
          {p1.x - h * ux + h * nx, p1.y - h * uy + h * ny},
          p1,
          {p1.x - h * ux - h * nx, p1.y - h * uy - h * ny},
          {p0.x + h * ux - h * nx, p0.y + h * uy - h * ny}};
}

Polygon segment(char s) {
  switch (s) {
    // Each end stops G short of the corner it shares, so neighbouring bevels run parallel with a
    // gap between them.
    case 'a': return stroke({xL + G, yT}, {xR - G, yT});
    case 'g': return stroke({xL + G, yM}, {xR - G, yM});
    case 'd': return stroke({xL + G, yB}, {xR - G, yB});
    case 'f': return stroke({xL, yT + G}, {xL, yM - G});
    case 'b': return stroke({xR, yT + G}, {xR, yM - G});
    case 'e': return stroke({xL, yM + G}, {xL, yB - G});
    case 'c': return stroke({xR, yM + G}, {xR, yB - G});
  }
  return {};
}

std::vector<Polygon> segments(const std::string& list) {
  std::vector<Polygon> out;
  for (char s : list) out.push_back(segment(s));
  return out;
}

std::vector<Polygon> shapeOf(const std::string& name) {
  static const std::map<std::string, std::string> sevenSegment = {
      {"0", "abcdef"}, {"1", "bc"},    {"2", "abged"},  {"3", "abgcd"}, {"4", "fgbc"},   {"5", "afgcd"},
      {"6", "afgedc"}, {"7", "abc"},   {"8", "abcdefg"}, {"9", "abcdfg"}, {"o", "abcdef"}, {"a", "abcefg"},
      {"e", "adefg"}};
  if (const auto it = sevenSegment.find(name); it != sevenSegment.end()) return segments(it->second);
  if (name == "r") {
    std::vector<Polygon> s = segments("abfe");
    s.push_back(stroke({xL + G, yM}, {BW / 2 - G / 2, yM}));
    s.push_back(stroke({BW / 2 + G / 2, yM}, {xR - G, yM}));
    s.push_back(stroke({BW / 2 + 0.2 * T, yM + G}, {xR, yB - G}));
    return s;
  }
  if (name == "n")
    return {stroke({xL, yT + G}, {xL, yB - G}), stroke({xR, yT + G}, {xR, yB - G}),
            stroke({xL + 0.6 * T, yT + G}, {xR - 0.6 * T, yB - G})};
  if (name == "v") return {stroke({xL, yT + G}, {BW / 2, yB - 0.2 * G}), stroke({xR, yT + G}, {BW / 2, yB - 0.2 * G})};
  if (name == "'") return {stroke({0.12 * BW, 0.2 * T}, {0.12 * BW, 0.28 * BH}, 0.8 * T)};
  // A space has no strokes; render then leaves its coverage at zero but still makes a cell of the
  // right size.
  return {};
}

bool inside(const Polygon& p, double x, double y) {
  // Convex, listed counter-clockwise or clockwise: all cross products share a sign.
  int sign = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Point2 &a = p[i], &b = p[(i + 1) % p.size()];
    const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    // Zero means the point lies on this edge's line, which settles nothing, so a point on the
    // outline counts as inside.
    if (s == 0) continue;
    if (sign == 0) sign = s;
    else if (s != sign) return false;
  }
  return true;
}

std::vector<double> blur(const std::vector<double>& c, int w, int h, double sigma) {
  // Three sigmas hold nearly all of the bell: a sigma of 6.4 gives r = 20 and 41 taps.
  const int r = int(std::ceil(3 * sigma));
  std::vector<double> taps(2 * r + 1);
  double sum = 0;
  for (int k = -r; k <= r; ++k) sum += taps[k + r] = std::exp(-k * k / (2 * sigma * sigma));
  // Weights that sum to one keep the middle of a large solid area at 1. Outside the cell counts as
  // empty, so values fall towards its edges.
  for (double& t : taps) t /= sum;
  std::vector<double> tmp(c.size(), 0), out(c.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = -r; k <= r; ++k)
        if (x + k >= 0 && x + k < w) tmp[y * w + x] += taps[k + r] * c[y * w + x + k];
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = -r; k <= r; ++k)
        if (y + k >= 0 && y + k < h) out[y * w + x] += taps[k + r] * tmp[(y + k) * w + x];
  return out;
}

Glyph render(const std::string& name, double widthFactor) {
  Glyph g;
  g.name = name;
  g.width = int(std::lround(CW * widthFactor));
  g.height = kGlyphHeight;
  const std::vector<Polygon> shape = shapeOf(name);
  const int w = g.width, h = g.height;
  // The apostrophe's narrow cell holds its mark in the middle, so the glow has room on
  // both sides (at the body's usual place the halo would be cut at the right edge).
  double left = PAD;
  if (name == "'") {
    const double markY = 0.5 * (0.2 * T + 0.28 * BH);
    // The slanted mark's middle lies 31.3 right of the body's left edge, so in the 99-wide cell
    // left becomes 49.5 - 31.3 = 18.2.
    left = w / 2.0 - (0.12 * BW + (BH - markY) * kSlant);
  }
  std::vector<double> coverage(std::size_t(w) * h, 0);
  constexpr int kSamples = 8;
  for (int y = 0; y < h && !shape.empty(); ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // py comes first because the shift depends on it: the top of the body moves back by the
          // full 24.3, the foot by nothing.
          const double py = y + (sy + 0.5) / kSamples - PAD;
          const double px = x + (sx + 0.5) / kSamples - left - (BH - py) * kSlant;  // undo the slant
          for (const Polygon& p : shape)
            if (inside(p, px, py)) {
              ++hits;
              // One hit per sample even where strokes overlap, so coverage cannot pass 1.
              break;
            }
        }
      coverage[std::size_t(y) * w + x] = double(hits) / (kSamples * kSamples);
    }
  const std::vector<double> b1 = blur(coverage, w, h, 0.025 * H), b2 = blur(coverage, w, h, 0.06 * H);
  const std::array<double, 3> core{255, 168, 77}, glow{255, 115, 31}, halo{235, 61, 15};
  g.rgba.resize(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const double wc = 0.95 * coverage[i], w1 = 0.6 * b1[i], w2 = 0.45 * b2[i], total = wc + w1 + w2;
    const double alpha = std::min(1.0, total);
    // The colour: the core lies over the glow, which lies over the halo. Mixing the three
    // by plain weights let the halo dominate where two strokes' glows overlap (inside the
    // V, beside the N's diagonal) and turned those pixels red; layered, they stay orange.
    const double ac = std::min(1.0, coverage[i]), a1 = std::min(1.0, b1[i]), a2 = std::min(1.0, b2[i]);
    // The combined weight of the three layers; dividing by it gives straight colour. With ac = 0,
    // a1 = 0.3 and a2 = 0.4, cover is 0.58 and red is (76.5 + 65.8) / 0.58, about 245.
    const double cover = 1 - (1 - ac) * (1 - a1) * (1 - a2);
    for (int c = 0; c < 3; ++c) {
      // Fully transparent pixels carry the halo colour, so scaling never darkens the glow's rim.
      const double layered = ac * core[c] + (1 - ac) * (a1 * glow[c] + (1 - a1) * a2 * halo[c]);
      const double v = cover > 1e-9 ? layered / cover : halo[c];
      g.rgba[4 * i + c] = std::uint8_t(std::lround(v));
    }
    g.rgba[4 * i + 3] = std::uint8_t(std::lround(alpha * 255));
  }
  return g;
}

}  // namespace

double glyphCellWidth() { return CW; }

// Takes 'a' to 'g' only. For 'g' the body point (44.9, 86.4) becomes (98.7, 128), the middle of
// the cell.
Point2 segmentCentre(char s) {
  const Polygon p = segment(s);
  const Point2 mid{(p[0].x + p[3].x) / 2, (p[0].y + p[3].y) / 2};
  return {mid.x + PAD + (BH - mid.y) * kSlant, mid.y + PAD};  // into the cell, slanted
}

std::vector<Glyph> makeGlyphs() {
  std::vector<Glyph> glyphs;
  for (const char* name : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "o", "r", "v", "a", "n", "e"})
    glyphs.push_back(render(name, 1.0));
  glyphs.push_back(render("'", 0.5));
  glyphs.push_back(render("space", 1.0));
  glyphs.push_back(render("thin-space", 0.35));
  return glyphs;
}

std::vector<std::string> dateRow(int day, int month, int year) {
  const auto twoDigits = [](int v, std::vector<std::string>& out) {
    // Values must be 0 to 99, as each name stands for one digit. Day 14 gives "1" "4".
    out.push_back(v < 10 ? "space" : std::to_string(v / 10));
    out.push_back(std::to_string(v % 10));
  };
  std::vector<std::string> row;
  twoDigits(day, row);
  row.push_back("thin-space");
  twoDigits(month, row);
  row.push_back("'");
  // Unlike the day and month, the year keeps its zero: 2005 gives "0" "5".
  row.push_back(std::to_string(year / 10 % 10));
  row.push_back(std::to_string(year % 10));
  return row;
}

}  // namespace filmgen
