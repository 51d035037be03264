#pragma once
// Lens corrections from the lensfun database: when the camera and the lens of a photo
// are known to it, the vignetting, the lateral chromatic aberration and the distortion
// it has measured for that lens at the photo's focal length and aperture are taken out
// of the demosaiced camera data (once per photo). The picture is enlarged just enough
// that the straightened edges leave no empty corners.
#include <cstdint>
#include <string>

#include "platform/raw/RawNoise.h"

namespace raw {

struct LensShot {
  std::string cameraMaker, cameraModel;
  std::string lens;          // the lens as the file names it
  float focalLength = 0;     // millimetres
  float aperture = 0;        // f-number; 0 when unknown
};

// What was corrected, for the record: nothing (an empty model) when the lens is unknown
// or has nothing measured.
struct CorrectedLens {
  std::string model;  // the lens's name in the database
  bool distortion = false, vignetting = false, chromaticAberration = false;
};

// Corrects the demosaiced samples before they become the float picture (at a third of
// its size, and in memory the demosaic has already touched). The vignetting is taken out
// in place; the geometry is resampled into `spare` (room for width x height x 3 samples),
// and `samples` then describes that.
CorrectedLens correctLens(CameraSamples& samples, std::uint16_t* spare, const LensShot& shot);

}  // namespace raw
