#pragma once
// The date-stamp glyphs: slanted seven-segment figures with bevelled segment ends, an
// orange core and a red-orange halo, like a camera's date back exposed into the film.
// Every glyph is H high; the figures sit at the same place in every cell.
#include <cstdint>
#include <string>
#include <vector>

namespace filmgen {

constexpr int kGlyphHeight = 256;

struct Glyph {
  std::string name;  // "0".."9", "'", "space", "thin-space", "o" "r" "v" "a" "n" "e"
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top-down
};

std::vector<Glyph> makeGlyphs();

// The names of a stamp's first row for a date: "5 March 2021" gives
// space 5 thin-space space 3 ' 2 1 (leading zeros become spaces).
std::vector<std::string> dateRow(int day, int month, int year);

// Geometry the checks use: where the centre of a segment ('a'..'g') lies in a cell.
struct Point2 {
  double x, y;
};
Point2 segmentCentre(char segment);
double glyphCellWidth();

}  // namespace filmgen
