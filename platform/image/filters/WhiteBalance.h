#pragma once
// Temperature and tint, the DNG convention (Robertson isotherms, tint = -3000 · distance
// in CIE 1960 uv), and the Bradford adaptation between two white points. Used by
// CITemperatureAndTint and by RAW development.
#include <array>

namespace img::filters {

struct Chromaticity {
  double x = 0, y = 0;
};

struct TemperatureTint {
  double temperature = 6500, tint = 0;
};

Chromaticity chromaticityOf(TemperatureTint white);
TemperatureTint temperatureTintOf(Chromaticity white);

using Matrix3 = std::array<std::array<double, 3>, 3>;
using Vec3 = std::array<double, 3>;

Vec3 multiply(const Matrix3& m, const Vec3& v);
Matrix3 invert(const Matrix3& m);

// The linear-sRGB matrix that maps colours seen under `source` to how they look under
// `target` (Bradford, both whites at Y = 1).
Matrix3 adaptationMatrix(Chromaticity source, Chromaticity target);

}  // namespace img::filters
