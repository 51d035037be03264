/*
 * Renders one picture or video frame through the chain of edits. applyToolValues first copies the
 * tool values into filters held by PipelineStateManager and returns in ChainSettings what later
 * steps must decide on; processCoreImageFiltersInnerFunction then picks a base image and passes it
 * from filter to filter. Those filters are shared state and keep their values between calls, so
 * the values are written before the stages run, and two renders interleaved on one state would mix
 * their settings. Preview and full-resolution renders differ in their base image and in the radii
 * that depend on size.
 */
#include "pipeline/FilterChain.h"

#include <algorithm>
#include <cmath>

#include "pipeline/CropGeometry.h"
#include "pipeline/DateStamp.h"
#include "pipeline/DustStage.h"
#include "pipeline/FilmLookup.h"
#include "pipeline/GrainStage.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/LensFilter.h"
#include "pipeline/PipelineStateManager.h"
#include "pipeline/RawDevelopment.h"
#include "platform/device/DeviceFacts.h"
#include "platform/diag/Log.h"
#include "platform/image/filters/BuiltInFilters.h"
#include "shell/DeviceTypeManager.h"

namespace orvane {
namespace {

img::Vector point(float x, float y) { return img::Vector{double(x), double(y)}; }

img::Size sizeOf(const img::Bitmap& b) { return {double(b.width()), double(b.height())}; }

// The classified width counts only when positive; otherwise the main screen is asked, which keeps
// a zero from becoming the divisor of the unsharp radius.
double screenWidthPoints() {
  const double classified = sharedDeviceTypeManager().widthOfScreen;
  return classified > 0 ? classified : device::mainScreen().widthPoints;
}

img::Image through(img::Filter& filter, const img::Image& input) {
  filter.setValue("inputImage", input);
  return filter.outputImage();
}

// The warmth filters take (temperature, tint) neutrals; the target is the tool's default.
void setNeutral(img::Filter& filter, float defaultTemperature, float temperature, float tint) {
  // With a tint of 0 and the temperature at its default, neutral and target are the same point, so
  // the filter has nothing to shift.
  filter.setValue("inputTargetNeutral", point(defaultTemperature, 0));
  filter.setValue("inputNeutral", point(temperature, tint));
}

}  // namespace

// Tools are matched by name and handled in list order; a name not listed here has no effect.
// Without a tool container the filters keep the values of an earlier call and the default settings
// are returned.
ChainSettings applyToolValues(bool preview, PipelineStateManager& state, img::Filter& lens, img::Size largeSize,
                             img::Size videoFrameSize) {
  ChainSettings settings;
  if (!state.qelToolContainer) return settings;
  const bool raw = state.isRAWMode;
  for (const QELTool& tool : state.qelToolContainer->qelTools) {
    const float d = raw ? tool.rawDefaultValue : tool.defaultValue;
    const float v = raw ? tool.rawCurrentValue : tool.currentValue;
    const float m = raw ? tool.rawMaxValue : tool.maxValue;
    const std::string& name = tool.toolName;
    if (name == "BRIGHTNESS" || name == "RAW EXPOSURE") {
      if (raw) {
        // In RAW mode exposure belongs to the development filter, so the tone curve is left alone
        // here and its stage is skipped later.
        if (state.rawFilter) state.rawFilter->setValue(kRawExposureKey, double(v));
      } else {
        img::Filter& curve = *state.exposureCoreImage;
        curve.setValue("inputPoint0", point(0, 0));
        // At v = 0 the points lie on the diagonal and change nothing. At v = 0.5 they are (0.15,
        // 0.35), (0.35, 0.65) and (0.65, 0.85), which lifts the midtones while black and white
        // stay fixed.
        curve.setValue("inputPoint1", point(0.25f - 0.2f * v, 0.25f + 0.2f * v));
        curve.setValue("inputPoint2", point(0.5f - 0.3f * v, 0.5f + 0.3f * v));
        curve.setValue("inputPoint3", point(0.75f - 0.2f * v, 0.75f + 0.2f * v));
        curve.setValue("inputPoint4", point(1, 1));
      }
    } else if (name == "CONTRAST") {
      if (raw) {
        if (state.rawFilter) state.rawFilter->setValue(kRawBiasKey, double(v));
      } else {
        state.contrastCoreImage->setValue("inputContrast", double(v));
      }
    } else if (name == "SHADOWS") {
      state.shadowsCoreImage->setValue("inputShadowAmount", double(v));
    } else if (name == "HIGHLIGHTS") {
      state.shadowsCoreImage->setValue("inputHighlightAmount", double(v));
    } else if (name == "PRE-WARMTH") {
      if (raw) {
        state.originalTemperature = v;
      } else {
        // Warmth and tint share one filter, so each branch stores its value and writes it together
        // with the other's stored one. Whichever tool comes later in the list leaves both current
        // values in place.
        state.warmthCurrentValue = v;
        setNeutral(*state.warmthCoreImage, d, v, state.tintCurrentValue);
      }
    } else if (name == "PRE-TINT") {
      if (raw) {
        state.originalTint = v;
      } else {
        state.tintCurrentValue = v;
        setNeutral(*state.warmthCoreImage, d, state.warmthCurrentValue, v);
      }
    } else if (name == "POST-WARMTH") {
      state.warmthCurrentValueOut = v;
      setNeutral(*state.warmthCoreImageOut, d, v, state.tintCurrentValue);
    } else if (name == "POST-TINT") {
      setNeutral(*state.warmthCoreImageOut, d, state.warmthCurrentValueOut, v);
    } else if (name == "SATURATION") {
      state.saturationCoreImage->setValue("inputSaturation", double(v));
    } else if (name == "SHARPEN") {
      // Zero leaves sharpenAmount at its default, and the chain then skips the sharpening stage,
      // so radii left from an earlier call do no harm.
      if (v == 0) continue;
      state.affineClampCoreImage->setDefaults();
      settings.sharpenAmount = v;
      settings.sharpenSoftening = tool.useLeftRange;
      if (tool.useLeftRange) {
        float r = v;
        // The value is a radius in viewport pixels, so a full-resolution render enlarges it by the
        // ratio of the widths: a radius of 2 on a viewport copy 1000 wide becomes 8 on a picture
        // 4000 wide.
        if (!preview) r = v * float(largeSize.width / double(state.unprocessedImage.width()));
        if (state.isVideo) r *= 3.5f;
        state.blurCoreImage->setValue("inputRadius", double(r));
      } else {
        state.unsharpMaskCoreImage->setValue("inputIntensity", double(v));
        const double base = state.unsharpMaskInputRadius;
        // At full resolution the base radius grows with the longer side over twice the screen
        // width in points: 4000 pixels, 400 points and a base of 2.5 give 4000 / 800 * 2.5 = 12.5.
        const float radius = preview ? float(base)
                                     : float(std::max(largeSize.width, largeSize.height) / (2 * screenWidthPoints()) * base);
        state.unsharpMaskCoreImage->setValue("inputRadius", double(radius));
      }
    } else if (name == "FADE") {
      img::Filter& curve = *state.toneCurveCoreImage;
      // Raises black and lowers white: v = 20 gives heights of 0.05, 0.26, 0.74 and 0.97. At v = 0
      // these four points are on the diagonal. The middle point is not written here.
      curve.setValue("inputPoint0", point(0, 0.0025f * v));
      curve.setValue("inputPoint1", point(0.25f, 0.25f + 0.0005f * v));
      curve.setValue("inputPoint3", point(0.75f, 0.75f - 0.0005f * v));
      curve.setValue("inputPoint4", point(1, 1 - 0.0015f * v));
    } else if (name == "CLARITY") {
      state.clarityCoreImage->setValue("inputIntensity", double(v));
      state.clarityCoreImage->setValue("inputRadius", preview ? 50.0 : 100.0);
      // The compensation follows the share of the maximum in use: at half of it the shadow amount
      // is 0.15 and the highlight amount 0.8, at zero 0 and 1. The maximum must not be zero, as it
      // is a divisor.
      state.shadowsCoreImageClarityCompensation->setValue("inputShadowAmount", double((0.3f / m) * v));
      state.shadowsCoreImageClarityCompensation->setValue("inputHighlightAmount", double(1 - (0.4f / m) * v));
    } else if (name == "VIGNETTE") {
      state.vignetteCoreImage->setValue("inputIntensity", double(v));
    } else if (name == "STRENGTH") {
      // The strength is a percentage turned into an alpha factor: 75 becomes 0.75.
      state.colorMatrix1CoreImage->setValue("inputAVector", img::Vector{0, 0, 0, double(0.01f * v)});
    } else if (name == "VINTAGE LENS") {
      double reference;
      if (state.isVideo && !raw) {
        const img::Size frame = videoFrameSize.width > 0 ? videoFrameSize : state.avAssetFrameSize;
        reference = std::max(frame.width, frame.height);
        // A video at the default lens value skips the lens stage altogether; photos pass through
        // it at any value.
        settings.lensFlag = v != d;
      } else {
        reference = preview ? std::max(state.unprocessedImage.width(), state.unprocessedImage.height())
                            : std::max(largeSize.width, largeSize.height);
      }
      // The blur is a fraction of the longer side, so it looks alike at different sizes: 0.01 on a
      // 1920 x 1080 frame gives 19.2 pixels.
      lens.setValue("inputBlur", double(float(reference * double(v))));
    } else if (name == "DATE STAMP") {
      settings.dateStampValue = v;
    }
  }
  return settings;
}

img::Image HelperManager::processCoreImageFiltersInnerFunction(bool preview, PipelineStateManager& state,
                                                                const img::Image& videoFrame, bool) {
  // With the pipeline switched off the caller gets its own frame back, and no filter or stamp is
  // touched.
  if (!state.enableProcessingPipeline) return videoFrame;

  // Step 1: the lens filter of this call, and the large source.
  std::shared_ptr<img::Filter> lens = img::Filter::make(TransverseChromaticAberration::kName);
  if (!lens) lens = CustomFiltersVendor::filterWithName(TransverseChromaticAberration::kName);
  // The crop is read once, so that every stage of this render sees the same one. The
  // cropped large source is made lazily: a render computes only the part it draws.
  const CropGeometry crop = cropGeometryOf(state);
  const img::Bitmap& uncropped = state.unprocessedImageLarge;
  // Only full-resolution renders read this size, so the preview can leave the crop out of it.
  const img::Size largeSize = preview ? sizeOf(uncropped) : croppedSize(crop, sizeOf(uncropped));

  // Step 2: the tool values.
  // A video frame is sized by itself: the export's frames have the movie's size, a
  // preview's are smaller, and the lens and the date stamp follow.
  const img::Size frameSize = state.isVideo && videoFrame ? videoFrame.extent().size() : state.avAssetFrameSize;
  // This must come before the base image is made: RAW development is handed the state whose
  // exposure, bias, temperature and tint are written here.
  const ChainSettings settings = applyToolValues(preview, state, *lens, largeSize, frameSize);

  // Step 3: the base image.
  img::Image base;
  const std::optional<img::Properties>& metadata = state.metadata;
  const auto refreshStamp = [&](img::Size size) {
    if (state.timestampSwitchState) RefreshTimestampImage(metadata, size, true, state);
  };
  if (state.isVideo) {
    base = videoFrame;
    if (state.timestampSwitchState) RefreshTimestampImage(metadata, frameSize, true, state);
  } else if (state.isRAWMode && preview) {
    diag::log("pipeline - quick - raw - running raw LowRes");
    base = getUIImageForRawChainLowRes(crop, state);
    if (base) refreshStamp(sizeOf(state.unprocessedImage));
  } else if (state.isRAWMode) {
    diag::log("pipeline - full - raw - running raw HiRes");
    base = getUIImageForRawChainHiRes(crop, state);
    if (base) refreshStamp(largeSize);
  } else if (preview) {
    if (!state.unprocessedImage.empty()) base = img::Image::fromBitmap(state.unprocessedImage);
    if (base) refreshStamp(sizeOf(state.unprocessedImage));
  } else {
    // Cropping happens before the stages, so size-dependent effects such as the vignette and the
    // dust fit the cropped picture.
    if (!uncropped.empty()) base = cropImage(crop, img::Image::fromBitmap(uncropped));
    if (base) refreshStamp(largeSize);
  }

  // Step 4: the stages.
  if (!base || !(base.extent().width > 0) || !(base.extent().height > 0)) return base;
  const img::Size baseSize = base.extent().size();
  img::Image image = through(*state.shadowsCoreImage, base);
  // RAW exposure and contrast have already gone to the development filter; running these two
  // stages as well would add whatever values they still hold.
  if (!state.isRAWMode) image = through(*state.exposureCoreImage, image);
  image = through(*state.clarityCoreImage, image);
  image = through(*state.shadowsCoreImageClarityCompensation, image);
  if (!state.isRAWMode) image = through(*state.contrastCoreImage, image);
  image = through(*state.warmthCoreImage, image);

  if (settings.sharpenAmount != 0) {
    // Sharpening reads beyond the picture: clamp the edges, filter, then rasterise over
    // the picture's own extent, which also cuts the infinite extent back.
    const img::Rect extent = image.extent();
    const img::Image clamped = through(*state.affineClampCoreImage, image);
    const img::Image sharpened =
        through(settings.sharpenSoftening ? *state.blurCoreImage : *state.unsharpMaskCoreImage, clamped);
    // When rasterising yields nothing, the unsharpened image goes on, so the clamped, endless
    // extent does not reach the later stages.
    if (const img::Image rasterised = state.rasterisedWhereRead(sharpened, extent)) image = rasterised;
  }

  if (!state.isVideo || settings.lensFlag) image = through(*lens, image);

  state.vignetteCoreImage->setValue("inputRadius", 0.3);
  image = through(*state.vignetteCoreImage, image);

  // RAW pictures pass through the film stage even with no film chosen, using the default look-up;
  // others need a chosen name. Without a context the stage is skipped.
  const bool film = state.isRAWMode || state.currentLookupName.has_value();
  if (film && state.context) {
    std::string name = state.currentLookupName.value_or(state.defaultLookupName);
    // In RAW mode a strip showing the default look-up overrides a film name still stored in the
    // state.
    if (state.isRAWMode && state.filmsScrollView && state.filmsScrollView->lookupName() == state.defaultLookupName)
      name = state.defaultLookupName;
    image = ApplyIntensity(state.defaultLookupName, name, *state.colorMatrix1CoreImage, *state.lookupCoreImage, image,
                           state.colorSpace, *state.context, *state.sourceOverCompositing);
  }

  image = through(*state.warmthCoreImageOut, image);
  if (img::filters::isIdentityToneCurve(*state.toneCurveCoreImage)) {
    // At its identity the curve only holds colour within [0, 1]; both transfer curves keep
    // 0 and 1 and keep order, so the round trip through linear light around it does the
    // same as the curve alone.
    image = through(*state.toneCurveCoreImage, image);
  } else if (const img::Image once = img::filters::toneCurveInLinearLight(*state.toneCurveCoreImage, image)) {
    image = once;
  } else {
    image = through(*state.rgbToLinear, image);
    image = through(*state.toneCurveCoreImage, image);
    image = through(*state.linearToRGB, image);
  }

  // The stamp goes on after film and fade, which therefore leave its colours alone, but before
  // grain, saturation and dust, which treat it as part of the picture.
  if (state.useTimestamp && !state.timeStampImage.empty() && settings.dateStampValue == 1) {
    state.timestampOverlayBlendCoreImage->setValue("inputImage", image);
    state.timestampOverlayBlendCoreImage->setValue("inputBackgroundImage", img::Image::fromBitmap(state.timeStampImage));
    image = state.timestampOverlayBlendCoreImage->outputImage();
  }

  static const QELToolContainer noTools;
  const QELToolContainer& tools = state.qelToolContainer ? *state.qelToolContainer : noTools;
  const float k = GetHiResToViewportScale(sizeOf(state.unprocessedImageLarge), image.extent().size());
  image = ApplyGrainToCIImage(image, !preview, tools, state, k);
  // Saturation follows the grain and so acts on its colour too; dust comes last and is not
  // affected.
  image = through(*state.saturationCoreImage, image);
  if (preview)
    image = ApplyDustToCIImage(sizeOf(state.unprocessedImage), image, false, tools, state);
  else
    image = ApplyDustToCIImage(baseSize, image, true, tools, state);
  return image;
}

}  // namespace orvane
