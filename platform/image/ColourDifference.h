#pragma once
// How far one picture is from another as a person sees it: CIELAB (D65) and the
// CIEDE2000 colour difference, and the figures of a whole picture against a reference of
// the same scene (mean level, median and 95th-percentile difference, clipped share).
// Used to hold developed pictures against a camera's own rendering.
#include "platform/image/Bitmap.h"

namespace img {

struct Lab {
  double L = 0, a = 0, b = 0;
};

// An sRGB-encoded colour (0 to 1 per channel) in CIELAB with the D65 white.
Lab labOfSrgb(double r, double g, double b);
// CIEDE2000 (kL = kC = kH = 1).
double ciede2000(const Lab& first, const Lab& second);

struct PictureDifference {
  double meanLevel = 0;           // the picture's mean sRGB value, 0 to 1, over all channels
  double referenceMeanLevel = 0;  // the same of the reference
  double medianDeltaE = 0, p95DeltaE = 0;
  double clippedShare = 0;           // pixels with a channel at 255
  double referenceClippedShare = 0;
};

// `picture` scaled to the reference's size (the centre cut to the reference's aspect
// first when the two differ), then compared pixel by pixel. Both 8-bit sRGB.
PictureDifference comparePictures(const Bitmap& picture, const Bitmap& reference);

}  // namespace img
