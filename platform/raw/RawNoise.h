#pragma once
// The default noise reduction of a developed RAW photo, done once per photo on the
// demosaiced camera data, as strong as the photo's ISO calls for.
//
// Sensor noise grows with the square root of the signal (photon noise), so the data is
// smoothed as square roots, where the noise is about the same at every level: a luma
// (sqrt R + 2 sqrt G + sqrt B) / 4 and two colour differences (sqrt R - sqrt G, sqrt B -
// sqrt G). Both are smoothed with guided filters led by the luma, which average within
// flat areas and keep edges where the luma varies much more than the noise does: the
// luma over a small window, the colour differences over a wider one (colour speckle is
// coarse, and the eye forgives soft colour far more than soft detail).
#include <cstddef>
#include <cstdint>

#include "platform/image/Bitmap.h"

namespace raw {

struct NoiseReduction {
  float noise = 0;        // the expected noise of the square-root data (0: no reduction)
  int lumaRadius = 0;     // the windows' radii in pixels
  int colourRadius = 0;
};

// Grows with ISO: the noise level as the square root of the sensor's gain, the colour
// window wider at high ISO. Unknown ISO (0) is taken as 100.
NoiseReduction noiseReductionForIso(double iso);

// Linear camera RGB as the demosaic delivers it: three 16-bit samples a pixel, each
// channel's clip at 65535, rows `rowSamples` apart.
struct CameraSamples {
  std::uint16_t* data = nullptr;
  std::size_t rowSamples = 0;
  int width = 0, height = 0;
};

// Converts the samples into `cameraRgb` (RGBAf of the same size, each channel's clip at
// 1, alpha 1) with the noise reduced on the way, so the full-size picture is written
// once; clipped values are kept as they were, so that the highlights stay recognisably
// clipped. Without reduction (noise 0) a plain conversion.
void reduceNoise(const CameraSamples& samples, img::Bitmap& cameraRgb, const NoiseReduction& amount);

}  // namespace raw
