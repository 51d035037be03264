#pragma once
// The contact sheet: every film applied to a test chart and to a photograph, tiled into
// one picture with the films' names, for people to judge the looks side by side.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/filmgen/FilmDefinitions.h"

namespace filmgen {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down, opaque
};

// The chart: a grey ramp, hue sweeps at several saturations and values, and skin, sky,
// foliage and saturated patches.
Picture makeChart(int width, int height);

// `photo` may be empty; a drawn landscape stands in for it then.
Picture makeContactSheet(const FilmSet& films, const Picture& photo);

// A picture scaled (box filter) and centre-cropped to width x height.
Picture fitted(const Picture& source, int width, int height);

}  // namespace filmgen
