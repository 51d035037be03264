#pragma once
// White balance of camera RAW data, as the DNG convention describes it: the camera's
// neutral (its raw response to the scene's white, the inverse of the white-balance
// multipliers) maps through the XYZ-to-camera matrix to a chromaticity, and from there
// to a temperature and tint; and back.
#include <array>

#include "platform/image/filters/WhiteBalance.h"

namespace raw {

using Matrix3 = img::filters::Matrix3;
using Multipliers = std::array<double, 3>;  // red, green, blue; green 1

// The temperature and tint of the light whose white the camera sees as neutral under
// these multipliers.
img::filters::TemperatureTint neutralOfMultipliers(const Matrix3& cameraFromXyz, const Multipliers& multipliers);
// The multipliers that make the white of that light neutral.
Multipliers multipliersForNeutral(const Matrix3& cameraFromXyz, img::filters::TemperatureTint neutral);

// Exposure and the black-point bias of the developed picture: a gain of 2^ev, then the
// black point moved by `bias` thousandths of white with a soft quadratic toe.
float exposureAndBias(float value, float gain, float bias);

}  // namespace raw
