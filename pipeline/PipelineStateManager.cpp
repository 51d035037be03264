/*
 * Fills and resets the shared record of an editing session and renders chain images into bitmaps
 * for it. The constructor makes the filter objects from the slot table; resetForSession,
 * applySetupDefaults and makeContext then ready the state for a session. The rendering methods go
 * through the context makeContext chose, and its working space decides their default pixel format.
 * A RegionOfInterest leaves its region in a thread-local slot, where rasterisedWhereRead finds it
 * and renders only part of an image. Video sessions also load their asset here, with the calling
 * thread waiting for the callback.
 */
#include "pipeline/PipelineStateManager.h"

#include <future>
#include <stdexcept>

#include "pipeline/GrainMetalFilter.h"
#include "pipeline/LensFilter.h"
#include "pipeline/ViewportZoom.h"
#include "platform/diag/Log.h"

namespace orvane {

const std::vector<PipelineStateManager::FilterSlot>& PipelineStateManager::filterSlots() {
  using P = PipelineStateManager;
  // Member pointers let the constructor fill and check the fields in one loop. A filter field
  // added to the class without a row here stays null, as cropCoreImage does until RAW development
  // makes it.
  static const std::vector<FilterSlot> slots = {
      {&P::exposureCoreImage, "CIToneCurve"},
      {&P::contrastCoreImage, "CIColorControls"},
      {&P::saturationCoreImage, "CIColorControls"},
      {&P::toneCurveCoreImage, "CIToneCurve"},
      {&P::shadowsCoreImage, "CIHighlightShadowAdjust"},
      {&P::shadowsCoreImageClarityCompensation, "CIHighlightShadowAdjust"},
      {&P::blurCoreImage, "CIGaussianBlur"},
      {&P::unsharpMaskCoreImage, "CIUnsharpMask"},
      {&P::warmthCoreImage, "CITemperatureAndTint"},
      {&P::warmthCoreImageOut, "CITemperatureAndTint"},
      {&P::clarityCoreImage, "CIUnsharpMask"},
      {&P::vignetteCoreImage, "CIVignette"},
      {&P::lookupCoreImage, "CIColorCube"},
      {&P::lookupCoreImageGetRaw, "CIColorCube"},
      {&P::colorMatrix1CoreImage, "CIColorMatrix"},
      {&P::timestampOverlayBlendCoreImage, "CIScreenBlendMode"},
      {&P::affineClampCoreImage, "CIAffineClamp"},
      {&P::affineClampCoreImageResizeImage, "CIAffineClamp"},
      {&P::rgbToLinear, "CISRGBToneCurveToLinear"},
      {&P::linearToRGB, "CILinearToSRGBToneCurve"},
      {&P::sourceOverCompositing, "CISourceOverCompositing"},
      {&P::screenBlendModeCoreImageDust, "CIScreenBlendMode"},
      {&P::colorInvertCoreImageDust, "CIColorInvert"},
      {&P::multiplyBlendCoreImageDust, "CIMultiplyBlendMode"},
      {&P::colorMatrix1CoreImageDust, "CIColorMatrix"},
      {&P::overlayBlendCoreImageGrain, "CIOverlayBlendMode"},
      {&P::darkenBlendCoreImageGrain, "CIDarkenBlendMode"},
      {&P::colorMatrix1CoreImageGrain, "CIColorMatrix"},
      {&P::colorMatrix2CoreImageGrain, "CIColorMatrix"},
      {&P::scaleFilterGrain, "CILanczosScaleTransform"},
      {&P::cropFilterGrain, "CICrop"},
      {&P::blurFilterResizeImage, "CIGaussianBlur"},
  };
  return slots;
}

PipelineStateManager::PipelineStateManager() {
  WhatsNewResolvedNotification = "WhatsNewStatuCanBeCheckedNotification";
  for (const FilterSlot& slot : filterSlots()) {
    this->*slot.field = img::Filter::make(slot.filterName);
    // Every later stage relies on these; a missing one is a broken build, not a state.
    if (!(this->*slot.field)) throw std::logic_error(std::string("no platform filter ") + slot.filterName);
  }
}

const img::Context& PipelineStateManager::renderContext() const {
  static const img::Context fallback;
  return context ? *context : fallback;
}

img::Image PipelineStateManager::rasterised(const img::Image& image, const img::Rect& extent,
                                            std::optional<img::PixelFormat> format) const {
  const img::Context& c = renderContext();
  // Eight bits hold too few dark steps for linear-light values, so a linear sRGB context gets
  // float pixels unless the caller names a format.
  const bool precise = c.options().workingSpace == img::WorkingSpace::LinearSRGB;
  const auto bitmap = c.render(image, extent, format.value_or(precise ? img::PixelFormat::RGBAf : img::PixelFormat::RGBA8));
  if (!bitmap) return {};
  // A bitmap image starts at the origin, so one rendered over an extent at (30, 20) has to be
  // moved back there for the later stages.
  return img::Image::fromBitmap(*bitmap).transformed(img::AffineTransform::translation(extent.x, extent.y));
}

namespace {

struct ThreadRegion {
  const PipelineStateManager* state = nullptr;
  img::Rect region;
};
// One slot per thread, holding one region: a second RegionOfInterest on the same thread replaces
// the first, and the end of either empties the slot. The state pointer is only compared, never
// followed.
thread_local ThreadRegion threadRegion;

}  // namespace

RegionOfInterest::RegionOfInterest(const PipelineStateManager& state, const img::Rect& region) {
  threadRegion = {&state, region};
}

RegionOfInterest::~RegionOfInterest() { threadRegion = {}; }

// The pointer leads into the thread's slot, so it must not be kept after the RegionOfInterest
// ends.
const img::Rect* RegionOfInterest::of(const PipelineStateManager& state) {
  return threadRegion.state == &state ? &threadRegion.region : nullptr;
}

img::Image PipelineStateManager::rasterisedWhereRead(const img::Image& image, const img::Rect& extent) const {
  const img::Rect* region = RegionOfInterest::of(*this);
  if (!region || extent.isInfinite()) return rasterised(image, extent);
  // The later stages read at most the lens filter's margin (and the grain's slight blur)
  // around a pixel; beyond that the picture's edge stands in, never read.
  constexpr double kReach = TransverseChromaticAberration::kMargin + 32;
  // The region counts rows from the top and the extent from the bottom, hence the flip before it
  // grows by 532 pixels on each side. For x from 1000 to 1400 in a picture 4000 wide, that gives
  // 468 to 1932.
  const img::Rect wanted = regionFromBottom(*region, extent).insetBy(-kReach, -kReach).intersection(extent);
  // A region that misses the extent would leave no pixels to clamp, and one that covers it saves
  // nothing; both take the whole render.
  if (wanted.isEmpty() || wanted.contains(extent)) return rasterised(image, extent);
  const img::Image part = rasterised(image, img::integralRect(wanted).toRect());
  // Clamping repeats the part's border pixels outwards and the crop restores the full extent, so a
  // stage that takes its size from extent() sees the same rectangle as after a whole render.
  return part ? part.clampedToExtent().cropped(extent) : part;
}

// Fields not listed keep their values from the session before, among them the zoom and pan memory,
// avAsset and videoOrientation.
void PipelineStateManager::resetForSession() {
  feedbackMode = -1;
  unprocessedImage = {};
  unprocessedImageLarge = {};
  currentLookupName.reset();
  dustTexturePreparedCached = {};
  grainTextureScaleCached = -1;
  grainTextureSizedCached = {};
  currentlySelectedFilmCategory = -1;
  previousCategoryId = -1;
  didCropHappenForGrain = false;
  wasCropCancelledForGrain = false;
  useTimestamp = false;
  isBWFilterApplied = false;
  timeStampImage = {};
}

void PipelineStateManager::applySetupDefaults(const std::string& newDustTextureName) {
  defaultLookupName = "lookup.png";
  defaultDisplayLookupName = "None";
  unsharpMaskInputRadius = 2;
  warmthCurrentValue = 6500;
  tintCurrentValue = 0;
  dustTextureName = newDustTextureName;
  dustTextureNameChanged = false;
  viewPortSizeChangedDustSwitch = false;
  enableProcessingPipeline = true;
  CustomFiltersVendorGrainMetal::registerFilters();
  CustomFiltersVendor::registerFilters();
}

void PipelineStateManager::makeContext(bool rawMode) {
  img::ContextOptions options;
  if (rawMode) {
    options.workingSpace = img::WorkingSpace::LinearSRGB;
    options.workingFormat = img::WorkingFormat::RGBAf;
    colorSpace = img::ColorSpace::LinearSRGB;
  } else {
    options.workingSpace = img::WorkingSpace::DeviceRGB;
    colorSpace = img::ColorSpace::SRGB;
  }
  // The previous context is released here unless someone else holds it, so a reference from
  // renderContext() must not be kept across this call.
  context = std::make_shared<img::Context>(options);
}

bool PipelineStateManager::isAssetAVideo(const photos::Asset* asset) {
  return asset && asset->mediaType == photos::MediaType::Video;
}

namespace {

std::string describe(const media::Track& track) {
  return "<track " + std::to_string(track.streamIndex) + " " + track.codec + " " + std::to_string(track.naturalWidth) +
         "x" + std::to_string(track.naturalHeight) + ">";
}

}  // namespace

// Blocks until the media callback has run, so it must not be called on a thread that callback
// needs. With no asset from either source, avAsset keeps its earlier value and the frame size and
// orientation are worked out from that.
void PipelineStateManager::initVideoAsset(const photos::Asset* asset, std::shared_ptr<media::Asset> handedOver,
                                          photos::ImageManager* images,
                                          const std::function<void()>& deleteHandoffFiles) {
  if (!isVideo) return;
  if (handedOver) {
    avAsset = std::move(handedOver);
    std::promise<void> loaded;
    // The lambda uses the local promise by reference, which holds only because the wait below
    // keeps this frame alive until set_value.
    avAsset->loadValuesAsynchronously({"tracks"}, [&](std::vector<media::KeyStatus> status, std::string error) {
      if (!status.empty() && status[0] == media::KeyStatus::Loaded) {
        const media::Track* track = avAsset->firstTrack(media::Track::Type::Video);
        diag::log(track ? "Video track is " + describe(*track) : std::string("No video track"));
      } else {
        diag::log("An error occurred: " + error);
      }
      loaded.set_value();
    });
    loaded.get_future().wait();
    if (deleteHandoffFiles) deleteHandoffFiles();
  } else if (asset && images) {
    std::promise<std::shared_ptr<media::Asset>> delivered;
    photos::VideoRequestOptions options;
    options.networkAccessAllowed = true;
    options.deliveryMode = photos::DeliveryMode::HighQualityFormat;
    images->requestAVAsset(*asset, options, [&](std::shared_ptr<media::Asset> m) { delivered.set_value(std::move(m)); });
    avAsset = delivered.get_future().get();
  }
  const media::Track* track = avAsset ? avAsset->firstTrack(media::Track::Type::Video) : nullptr;
  avAssetFrameSize = track ? img::Size{double(track->naturalWidth), double(track->naturalHeight)} : img::Size{};
  // Without a track the all-zero transform matches no quarter turn, so videoOrientation stays as
  // it was while the frame size becomes 0 x 0.
  videoOrientation = videoOrientationFor(track ? track->preferredTransform : media::PreferredTransform{0, 0, 0, 0, 0, 0},
                                         videoOrientation);
  regenerateTimestampForVideo = true;
}

// Compares four matrix values exactly and ignores the translation: (0, 1, -1, 0) gives 0, the
// identity gives 3, and a mirrored (-1, 0, 0, 1) or scaled transform keeps `current`.
int PipelineStateManager::videoOrientationFor(const media::PreferredTransform& t, int current) {
  const auto matches = [&](double a, double b, double c, double d) { return t.a == a && t.b == b && t.c == c && t.d == d; };
  if (matches(0, 1, -1, 0)) return 0;
  if (matches(0, -1, 1, 0)) return 1;
  if (matches(-1, 0, 0, -1)) return 2;
  if (matches(1, 0, 0, 1)) return 3;
  return current;
}

PipelineStateManager& sharedPipelineStateManager() {
  // A function-local static is initialised exactly once, also under concurrent first calls.
  static PipelineStateManager state;
  return state;
}

}  // namespace orvane
