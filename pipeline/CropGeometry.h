#pragma once
// The crop and straightening of a photo, as the crop tool stores them at its last "use",
// in pixels of the full-size picture it was shown (y measured from the bottom, as the
// image engine measures it), and how every consumer applies them: the filter chain at
// full resolution, the viewport copy, RAW development and the zoom.
//
// A crop maps a source point p to o = s · R(-t) · (p - d), with t the rotation, s the
// enlargement that keeps the turned frame on the photo and d the crop's bottom-left
// corner in the source; the crop is o in [0, width] x [0, height]. A positive angle
// turns the photo clockwise on the screen.
#include "platform/image/Bitmap.h"
#include "platform/image/Context.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

struct CropGeometry {
  bool wasImageCroppedOrRotated = false;
  float angleProperty = 0;                // t, radians
  float angleScaleProperty = 1;           // s
  img::Point drawAtPointProperty;         // d: the crop's corner, rotated with the photo
  img::Point centrePointProperty;         // the crop frame's centre
  img::Point xydProperty;                 // the frame's corner before the rotation
  float manualScaleProperty = 1;          // 1 / the crop panel's zoom
  img::Size rectSizeProperty;             // the crop's size in pixels
  // The proportions the frame had: a position of the crop tool's ratio strip, the photo's
  // own (kPhotoProportions) or none (kNoRatio, a free zoom).
  static constexpr int kNoRatio = -1;
  static constexpr int kPhotoProportions = -2;
  int ratio = kNoRatio;

  bool operator==(const CropGeometry&) const = default;
};

// The source-to-crop transform. Without rotation and enlargement the corner is put on
// the pixel grid, so that a plain crop copies pixels instead of resampling them.
img::AffineTransform cropTransform(const CropGeometry& crop);
// The size of the cropped picture: rectSizeProperty, or `source` when nothing is cropped.
img::Size croppedSize(const CropGeometry& crop, img::Size source);

// The cropped picture with its corner at the origin, computed only where a render reads
// it; the source's edge pixels stand in for anything the turned frame grazes outside it.
// `source` itself when nothing is cropped.
img::Image cropImage(const CropGeometry& crop, const img::Image& source);
// The same, rendered through `context` into a bitmap of the source's format.
img::Bitmap cropImage(const CropGeometry& crop, const img::Bitmap& source, const img::Context& context);
// The cropped picture drawn straight at `size` (one resampling of the source), as the
// viewport copy of a cropped photo is; `source` redrawn at `size` when nothing is cropped.
img::Bitmap croppedCopy(const CropGeometry& crop, const img::Bitmap& source, img::Size size);

// The geometry of the state's crop tool, or nothing cropped without one.
CropGeometry cropGeometryOf(const PipelineStateManager& state);

}  // namespace orvane
