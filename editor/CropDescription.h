#pragma once
// A crop as text, for the command line's --crop and for anyone who wants to repeat the
// editor's crop: the stored geometry's values as comma-separated key=value pairs,
//
//   ratio=4:3,angle=2.5,scale=1.0731,x=412.5,y=318,width=2874,height=2154
//
// ratio is a strip ratio or "photo" (the photo's own proportions), angle the rotation in
// degrees (-45 to 45, positive turns the photo clockwise), scale the enlargement that
// hides the turned corners, x and y the crop's corner in the upright photo's pixels
// measured from its bottom left (turned with the photo), width and height its size in
// pixels. Without the rectangle, the ratio and the angle frame the crop as the crop tool
// does on a fresh panel: the largest frame of that ratio over the photo's middle.
#include <optional>
#include <string>

#include "pipeline/CropGeometry.h"
#include "platform/image/Geometry.h"

namespace orvane {

// The text of a geometry that crops; the numbers read back to the same geometry.
std::string describeCrop(const CropGeometry& crop);

// The geometry for a photo of `photo` pixels (upright), or nothing with `error`.
std::optional<CropGeometry> parseCrop(const std::string& text, img::Size photo, std::string* error);

// The crop tool's framing of a `ratio` (a strip position, or the photo's own without one)
// turned by `angleDegrees`, on a panel the photo's size.
CropGeometry frameCrop(img::Size photo, std::optional<int> ratio, double angleDegrees);

}  // namespace orvane
