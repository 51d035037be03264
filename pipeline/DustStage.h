#pragma once
// The DUST tool: one of twenty scan textures of dust, hairs and scratches (light marks on
// black), cut to the picture's proportions and stretched over it, screened over the
// picture for positive values (light specks) or, inverted, multiplied for negative ones
// (dark specks), at the value's magnitude as opacity.
#include <string>
#include <vector>

#include "catalog/QELTool.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

// The 20 texture names in their order.
const std::vector<std::string>& dustTextureNames();

namespace HelperManager {
// `pictureSize` is the size the texture is fitted to: the viewport copy's for a preview,
// the base image's for a full-resolution render (`hiResExport`).
img::Image ApplyDustToCIImage(img::Size pictureSize, const img::Image& image, bool hiResExport,
                              const QELToolContainer& qelToolContainer, PipelineStateManager& state);
}  // namespace HelperManager

}  // namespace orvane
