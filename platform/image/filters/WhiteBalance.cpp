/*
 * Converts white points between temperature with tint and CIE xy, and builds the matrix that
 * adapts linear sRGB colours from one white to another. Both conversions interpolate between
 * neighbouring rows of one isotherm table, so a change to the table or to the tint scale alters
 * both directions together. The adaptation works on chromaticities alone and uses the 3×3 helpers.
 * No state is kept between calls.
 */
#include "platform/image/filters/WhiteBalance.h"

#include <algorithm>
#include <cmath>

namespace img::filters {
namespace {

struct Isotherm {
  double r, u, v, t;
};

// Robertson's table: mired, CIE 1960 u and v, isotherm slope.
constexpr Isotherm kIsotherms[31] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24702, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

constexpr double kTintScale = -3000.0;

// Unit vector along an isotherm of slope t. dx is positive for every t, so neighbouring isotherms
// point to the same side and their blend cannot cancel out.
void direction(double t, double& dx, double& dy) {
  const double len = std::sqrt(1 + t * t);
  dx = 1 / len;
  dy = t / len;
}

// The product applies b first, then a. `out` has to start at zero because the loop adds into it.
Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
  Matrix3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
  return out;
}

constexpr Matrix3 kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
// This matrix and the next are inverses of each other, so they have to change together.
constexpr Matrix3 kSrgbToXyz = {
    {{0.412391, 0.357584, 0.180481}, {0.212639, 0.715169, 0.072192}, {0.019331, 0.119195, 0.950532}}};
constexpr Matrix3 kXyzToSrgb = {
    {{3.240970, -1.537383, -0.498611}, {-0.969244, 1.875968, 0.041555}, {0.055630, -0.203977, 1.056972}}};

// Scales the white to Y = 1; c.y must not be zero.
Vec3 whiteXyz(Chromaticity c) { return {c.x / c.y, 1.0, (1 - c.x - c.y) / c.y}; }

}  // namespace

Vec3 multiply(const Matrix3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Cofactors, transposed, over the determinant. The determinant is not tested, so m must be
// invertible.
Matrix3 invert(const Matrix3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix3 r{};
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

Chromaticity chromaticityOf(TemperatureTint white) {
  // Beyond the table's warm end (below about 1667 K) the locus is held at its last point
  // instead of being extrapolated far off the chart.
  const double r = std::min(1e6 / std::max(white.temperature, 1.0), kIsotherms[30].r);
  // A mired value of exactly 600 is below no row's value, so the search finds nothing and the last
  // pair stands; f is then 0 and the last row is used alone.
  int i = 29;
  for (int k = 0; k < 30; ++k)
    if (r < kIsotherms[k + 1].r) {
      i = k;
      break;
    }
  const Isotherm &a = kIsotherms[i], &b = kIsotherms[i + 1];
  // The weight of row a, linear in mired. For 6500 K, r is about 153.8, between rows 150 and 175,
  // so f = (175 - 153.8) / 25, about 0.85.
  const double f = (b.r - r) / (b.r - a.r);
  const double u0 = f * a.u + (1 - f) * b.u, v0 = f * a.v + (1 - f) * b.v;
  double dax, day, dbx, dby;
  direction(a.t, dax, day);
  direction(b.t, dbx, dby);
  double dx = f * dax + (1 - f) * dbx, dy = f * day + (1 - f) * dby;
  // A blend of two unit vectors is shorter than one; without rescaling, a tint would move the
  // point by less than its full distance.
  const double len = std::hypot(dx, dy);
  dx /= len;
  dy /= len;
  // A positive tint moves against the direction vector: 30 gives 30 / -3000, a step of 0.01
  // towards smaller u.
  const double u = u0 + white.tint / kTintScale * dx, v = v0 + white.tint / kTintScale * dy;
  const double denom = u - 4 * v + 2;
  return {1.5 * u / denom, v / denom};
}

// Walks the isotherms from the blue end until the point is no longer on the warm side of one, then
// blends that row with the one before. Results stay between 100000 K (row 1) and about 1667 K (row
// 30).
TemperatureTint temperatureTintOf(Chromaticity c) {
  const double denom = 1.5 - c.x + 6 * c.y;
  const double u = 2 * c.x / denom, v = 3 * c.y / denom;
  double previousS = 0;
  for (int i = 1; i <= 30; ++i) {
    const Isotherm &a = kIsotherms[i - 1], &b = kIsotherms[i];
    double dbx, dby;
    direction(b.t, dbx, dby);
    double s = (v - b.v) * dbx - (u - b.u) * dby;  // signed distance from isotherm i
    // Row 30 always ends the search. A point still beyond it has its distance clamped to 0 below,
    // which gives f = 0 and so row 30 itself.
    if (s > 0 && i < 30) {
      previousS = s;
      continue;
    }
    s = std::min(s, 0.0);
    // With i == 1 no earlier distance exists; weight 0 picks row 1 and keeps the mired value at
    // 10, so the division below never meets row 0's zero.
    const double f = i == 1 ? 0 : std::fabs(s) / (previousS + std::fabs(s));  // the weight of row i - 1
    double dax, day;
    direction(a.t, dax, day);
    double dx = f * dax + (1 - f) * dbx, dy = f * day + (1 - f) * dby;
    const double len = std::hypot(dx, dy);
    dx /= len;
    dy /= len;
    const double u0 = f * a.u + (1 - f) * b.u, v0 = f * a.v + (1 - f) * b.v;
    return {1e6 / (f * a.r + (1 - f) * b.r), kTintScale * ((u - u0) * dx + (v - v0) * dy)};
  }
  return {};
}

// Reading the products from right to left: linear sRGB to XYZ, to Bradford responses, scaled per
// channel by target over source, then back the same way. Equal whites give the identity, up to
// rounding.
Matrix3 adaptationMatrix(Chromaticity source, Chromaticity target) {
  const Vec3 s = multiply(kBradford, whiteXyz(source)), t = multiply(kBradford, whiteXyz(target));
  Matrix3 scale{};
  for (int i = 0; i < 3; ++i) scale[i][i] = t[i] / s[i];
  const Matrix3 xyz = multiply(invert(kBradford), multiply(scale, kBradford));
  return multiply(kXyzToSrgb, multiply(xyz, kSrgbToXyz));
}

}  // namespace img::filters
