#pragma once
// The GRAIN tool: a grain texture made at a reduced size, enlarged and cut to the
// picture, laid over a slightly softened copy of it (overlay), then darkened with itself
// at a third of the strength. A photo's texture is made once and kept (in the state and
// in "grainTextureHiRes.png" in the temporary directory) until the grain size, the crop
// or the film's black-and-white status changes; a video gets a new texture, with a new
// seed, every frame.
#include <string>

#include "catalog/QELTool.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

namespace HelperManager {

img::Image ApplyGrainToCIImage(const img::Image& image, bool hiResExport, const QELToolContainer& qelToolContainer,
                               PipelineStateManager& state, float viewportScaleFactor);
// The photo texture for grain size `scale` and factor k, sized to `image`; a new one
// (new seed, file rewritten) unless `useSameSeed`.
img::Image GetGrainMetalTextureUIimage(float scale, float viewportScaleFactor, const img::Image& image,
                                       PipelineStateManager& state, bool useSameSeed);
// A fresh texture sized to `image` (the video path): the state's seed when `reuseSeed`,
// else a new one.
img::Image GetGrainMetalTexture(float scale, float viewportScaleFactor, const img::Image& image,
                                PipelineStateManager& state, bool reuseSeed);
// The picture blurred by 3 · sqrt(strength fraction) · sqrt(size fraction) / k.
img::Image resizeImage(const img::Image& image, double strength, double strengthMin, double strengthMax, double scale,
                       double scaleMin, double scaleMax, float viewportScaleFactor, PipelineStateManager& state);
void UpdateGrainTextureMonoFlag(const std::string& lookupName, PipelineStateManager& state);
// YES when the first GRAIN tool's size is below 1 (fine grain needs a higher bit rate).
bool DoesGrainHaveNegativeScale(const PipelineStateManager& state);
bool DoesGrainHaveNegativeScale();

}  // namespace HelperManager

// The radius resizeImage blurs with.
float grainBackgroundRadius(double strength, double strengthMin, double strengthMax, double scale, double scaleMin,
                            double scaleMax, float viewportScaleFactor);

}  // namespace orvane
