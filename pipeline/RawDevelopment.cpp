/*
 * Drives the session's RAW decoder for three uses: the first developed bitmap, the viewport
 * preview and the full-size chain. Each path sets the decoder's inputs, takes its output, crops it
 * where asked and only then applies the linear-to-sRGB curve. The preview asks the decoder for a
 * reduced size worked out by rawPreviewGeometry. The paths share the filter objects in the state,
 * so they must not run at the same time.
 */
#include "pipeline/RawDevelopment.h"

#include <algorithm>

#include "pipeline/ColorCube.h"
#include "pipeline/CropGeometry.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane {
namespace {

// Has to come before toneCurve, which uses linearToneCurveCoreImage unchecked, and needs a
// rawFilter, which the callers test. The scale is set on each call because one decoder serves
// previews and full-size renders.
void prepareDecoder(PipelineStateManager& state, double scale) {
  if (!state.linearToneCurveCoreImage) state.linearToneCurveCoreImage = img::Filter::make("CILinearToSRGBToneCurve");
  img::Filter& raw = *state.rawFilter;
  raw.setValue(kRawNeutralTemperatureKey, double(state.originalTemperature));
  raw.setValue(kRawNeutralTintKey, double(state.originalTint));
  raw.setValue(kRawAllowDraftModeKey, 0.0);
  raw.setValue(kRawScaleFactorKey, scale);
}

img::Image toneCurve(PipelineStateManager& state, const img::Image& image) {
  if (!image) return {};
  state.linearToneCurveCoreImage->setValue("inputImage", image);
  return state.linearToneCurveCoreImage->outputImage();
}

// Turns the decoded picture about the crop's corner (x, y), enlarges it by `enlargement`
// (when set), cuts the crop out and moves its corner to the origin.
img::Image cropAndTurn(PipelineStateManager& state, const img::Image& decoded, const CropGeometry& crop, double s,
                       double enlargement, double cropScale) {
  if (!state.cropCoreImage) state.cropCoreImage = img::Filter::make("CICrop");
  const img::Point at = crop.drawAtPointProperty;
  const img::Size size = crop.rectSizeProperty;
  const double x = s * at.x, y = s * at.y;
  // Moving the corner to the origin first makes it the fixed point of both the turn and the
  // enlargement; the last translation puts it back at (x, y).
  img::AffineTransform t = img::AffineTransform::translation(-x, -y).then(img::AffineTransform::rotation(-crop.angleProperty));
  if (enlargement > 0) t = t.then(img::AffineTransform::scale(enlargement, enlargement));
  t = t.then(img::AffineTransform::translation(x, y));
  state.cropCoreImage->setValue("inputImage", decoded.transformed(t));
  state.cropCoreImage->setValue("inputRectangle", img::Rect{x, y, cropScale * size.width, cropScale * size.height});
  return state.cropCoreImage->outputImage().transformed(img::AffineTransform::translation(-x, -y));
}

}  // namespace

// A 1000 x 750 viewport, a 4000 x 3000 picture and a crop 2000 wide give k0 = 0.25, croppedWidth =
// 500 and k1 = 0.5, so the cut is 0.5 * 2000 = 1000 wide, the viewport's width. With
// angleScaleProperty 1.5, q = 0.75 becomes the decoder scale; with 3, q = 1.5, so the decoder
// stops at 1 and the transform enlarges by 1.5.
RawPreviewGeometry rawPreviewGeometry(img::Size viewport, img::Size large, const CropGeometry& crop) {
  RawPreviewGeometry g;
  const float k0 = float(std::min(viewport.width / large.width, viewport.height / large.height));
  g.scale = k0;
  g.cropScale = k0;
  if (!crop.wasImageCroppedOrRotated) return g;
  const float croppedWidth = float(crop.rectSizeProperty.width * k0);
  const float k1 = k0 * float(viewport.width / croppedWidth);
  const float q = crop.angleScaleProperty * k1;
  g.scale = std::min(q, 1.0f);
  g.enlargement = q > 1 ? q : 0;
  g.cropScale = k1;
  return g;
}

img::Bitmap HelperManager::getUIImageForRaw(PipelineStateManager& state) {
  if (!state.rawFilter || !state.context) return {};
  prepareDecoder(state, 1);
  const img::Image developed = toneCurve(state, state.rawFilter->outputImage());
  if (!developed) return {};
  // Set only once development has succeeded, so a failure leaves the current film as it was.
  state.currentLookupName = state.defaultLookupName;
  // The identity table rasterised in linear light: what the first RAW render shows.
  const img::Data identity = ColorCube::cubeDataWithLutImage(bundleImageNamed(state.defaultLookupName), 64,
                                                             img::ColorSpace::LinearSRGB);
  img::Filter& cube = *state.lookupCoreImageGetRaw;
  cube.setValue("inputImage", developed);
  // Must equal the 64 the table is built with, since CIColorCube reads the data as a cube of that
  // side.
  cube.setValue("inputCubeDimension", 64.0);
  if (identity) cube.setValue("inputCubeData", identity);
  const img::Image out = identity ? cube.outputImage() : developed;
  const auto bitmap = state.context->render(out, out.extent(), img::PixelFormat::RGBAf);
  return bitmap ? *bitmap : img::Bitmap();
}

img::Image HelperManager::getUIImageForRawChainLowRes(const CropGeometry& crop, PipelineStateManager& state) {
  // The large picture lends only its size, as the divisor of the fit, so an empty one is refused.
  if (!state.rawFilter || state.unprocessedImageLarge.empty()) return {};
  const img::Size viewport{double(state.unprocessedImage.width()), double(state.unprocessedImage.height())};
  const img::Size large{double(state.unprocessedImageLarge.width()), double(state.unprocessedImageLarge.height())};
  const RawPreviewGeometry g = rawPreviewGeometry(viewport, large, crop);
  prepareDecoder(state, g.scale);
  img::Image decoded = state.rawFilter->outputImage();
  if (decoded && crop.wasImageCroppedOrRotated)
    decoded = cropAndTurn(state, decoded, crop, g.scale, g.enlargement, g.cropScale);
  return toneCurve(state, decoded);
}

img::Image HelperManager::getUIImageForRawChainHiRes(const CropGeometry& crop, PipelineStateManager& state) {
  if (!state.rawFilter) return {};
  if (!state.scalingFilter) state.scalingFilter = img::Filter::make("CILanczosScaleTransform");
  prepareDecoder(state, 1);
  img::Image decoded = state.rawFilter->outputImage();
  // At full scale the crop is the one every bitmap source gets, so a RAW photo and its
  // developed picture are cut alike, a plain crop on whole pixels.
  if (decoded) decoded = cropImage(crop, decoded);
  return toneCurve(state, decoded);
}

}  // namespace orvane
