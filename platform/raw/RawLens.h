#pragma once
// Lens corrections from the lensfun database: when the camera and the lens of a photo
// are known to it, the vignetting, the lateral chromatic aberration and the distortion
// it has measured for that lens at the photo's focal length and aperture are taken out
// of the demosaiced camera data (once per photo). The picture is enlarged just enough
// that the straightened edges leave no empty corners.
#include <string>

#include "platform/image/Bitmap.h"

namespace raw {

struct LensShot {
  std::string cameraMaker, cameraModel;
  std::string lens;          // the lens as the file names it
  float focalLength = 0;     // millimetres
  float aperture = 0;        // f-number; 0 when unknown
};

// Corrects linear camera RGB (RGBAf) in place; the lens's name in the database when
// something was corrected, "" when the lens is unknown or has nothing measured.
std::string correctLens(img::Bitmap& cameraRgb, const LensShot& shot);

}  // namespace raw
