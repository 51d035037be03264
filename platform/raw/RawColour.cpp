/*
 * Converts between white-balance multipliers and temperature and tint through the camera's matrix,
 * and applies exposure and black point to single samples.
 */
#include "platform/raw/RawColour.h"

#include <algorithm>
#include <cmath>

namespace raw {
using img::filters::invert;
using img::filters::multiply;

img::filters::TemperatureTint neutralOfMultipliers(const Matrix3& cameraFromXyz, const Multipliers& m) {
  // Multipliers {2, 1, 1.6} give the neutral {0.5, 1, 0.625}.
  const img::filters::Vec3 neutral{m[1] / m[0], 1.0, m[1] / m[2]};
  const auto xyz = multiply(invert(cameraFromXyz), neutral);
  const double sum = xyz[0] + xyz[1] + xyz[2];
  return img::filters::temperatureTintOf({xyz[0] / sum, xyz[1] / sum});
}

Multipliers multipliersForNeutral(const Matrix3& cameraFromXyz, img::filters::TemperatureTint neutral) {
  const img::filters::Chromaticity c = img::filters::chromaticityOf(neutral);
  const auto n = multiply(cameraFromXyz, {c.x / c.y, 1.0, (1 - c.x - c.y) / c.y});
  return {n[1] / n[0], 1.0, n[1] / n[2]};
}

float exposureAndBias(float value, float gain, float bias) {
  const float x = value * gain;
  const float black = bias / 1000.0f;
  if (black == 0) return x;
  const float slope = 1 / (1 - black);
  if (black < 0) return (x - black) * slope;  // a lifted black point
  // For bias 100, black is 0.1, slope 1.11 and radius 0.05, so the toe spans 0.05 to 0.15. At 0.15
  // both the curve and the line give 0.056, so they join without a step.
  const float radius = std::min(0.5f * black, (1.0f / 16) / slope);
  if (x <= black - radius) return 0;
  if (x >= black + radius) return (x - black) * slope;
  const float t = x - black + radius;
  return slope / (4 * radius) * t * t;
}

}  // namespace raw
