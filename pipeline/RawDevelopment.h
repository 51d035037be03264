#pragma once
// RAW development: a RAW photo is kept as its decoder (the state's rawFilter) and
// developed anew for every render, at the viewport's scale for previews and at full
// scale otherwise, with exposure, bias and white balance applied by the decoder and the
// crop and rotation applied to the decoded picture. The decoder is any filter with the
// inputs below that outputs the developed picture in linear light.
#include "pipeline/EditorLinks.h"
#include "platform/image/Bitmap.h"
#include "platform/image/Image.h"

namespace orvane {

class PipelineStateManager;

// The decoder's inputs.
inline constexpr const char* kRawNeutralTemperatureKey = "inputNeutralTemperature";
inline constexpr const char* kRawNeutralTintKey = "inputNeutralTint";
inline constexpr const char* kRawExposureKey = "inputEV";
inline constexpr const char* kRawBiasKey = "inputBias";
inline constexpr const char* kRawScaleFactorKey = "inputScaleFactor";
inline constexpr const char* kRawAllowDraftModeKey = "inputAllowDraftMode";

// The decoder's scale and the crop geometry of a preview development.
struct RawPreviewGeometry {
  float scale = 1;           // the decoder's scale factor s
  float enlargement = 0;     // e, when the crop needs more than the decoder gives (0: none)
  float cropScale = 1;       // D
};
RawPreviewGeometry rawPreviewGeometry(img::Size viewport, img::Size large, const CropGeometry& crop);

namespace HelperManager {
// The developed full-size picture the session starts from (also chooses no film).
img::Bitmap getUIImageForRaw(PipelineStateManager& state);
// The crop tool's geometry of the render (a render reads it once, so that its stages agree).
img::Image getUIImageForRawChainLowRes(const CropGeometry& crop, PipelineStateManager& state);
img::Image getUIImageForRawChainHiRes(const CropGeometry& crop, PipelineStateManager& state);
}  // namespace HelperManager

}  // namespace orvane
