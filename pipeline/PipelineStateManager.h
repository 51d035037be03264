#pragma once
// The one record through which the editor, the filter chain, the texture routines, the
// viewport code and the exporters share a session: source images at each size, the
// reusable filter objects, tool values kept outside the tool records, the film, texture
// caches, the date stamp, the viewport geometry and the session flags. Nothing in it is
// persisted. Renders run one at a time on imageProcessingQueue, because they all set
// inputs on the same filter objects.
//
// The application reaches it through sharedPipelineStateManager(); every component also
// takes a state as a parameter, so tests build their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/QELEdit.h"
#include "catalog/QELTool.h"
#include "catalog/WhatsNew.h"
#include "pipeline/EditorLinks.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/dispatch/Timer.h"
#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/image/Context.h"
#include "platform/image/Filter.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/media/Asset.h"
#include "platform/photos/ImageManager.h"

namespace orvane {

using FilterPtr = std::shared_ptr<img::Filter>;

class PipelineStateManager {
 public:
  PipelineStateManager();
  PipelineStateManager(const PipelineStateManager&) = delete;
  PipelineStateManager& operator=(const PipelineStateManager&) = delete;

  // The fields every editing session starts from, the first included.
  void resetForSession();
  // The defaults an editing session sets up before loading its media, and the grain and
  // lens filters registered by name. `dustTextureName` comes from the dust stage's
  // random choice.
  void applySetupDefaults(const std::string& newDustTextureName);
  // The session's rendering context: linear sRGB with float intermediates for RAW
  // photos, device RGB (no colour management) otherwise.
  void makeContext(bool rawMode);
  // The context renders go through: the session's, or a default one before it is made.
  const img::Context& renderContext() const;
  // `image` rendered over `extent` into a bitmap and wrapped again where it was (the
  // chain's rasterisation points): float in linear-light sessions, 8-bit otherwise,
  // unless `format` is given. The null image when the render fails.
  img::Image rasterised(const img::Image& image, const img::Rect& extent,
                        std::optional<img::PixelFormat> format = std::nullopt) const;
  // The same for a stage of the render under way, which rasterises only where the
  // thread's RegionOfInterest (and the reach of the stages after it) will read, when it
  // has one; the image keeps `extent`.
  img::Image rasterisedWhereRead(const img::Image& image, const img::Rect& extent) const;

  // YES when the library asset is a video (media type 2).
  static bool isAssetAVideo(const photos::Asset* asset);
  // Loads the video of a video session, from the media asset handed over (`handedOver`)
  // or from the library asset through `images`; blocks until it has it. Does nothing in
  // a photo session. `deleteHandoffFiles` runs after a handed-over asset was loaded.
  void initVideoAsset(const photos::Asset* asset, std::shared_ptr<media::Asset> handedOver,
                      photos::ImageManager* images, const std::function<void()>& deleteHandoffFiles = {});
  // 0..3 for the four quarter-turn transforms; any other keeps `current`.
  static int videoOrientationFor(const media::PreferredTransform& transform, int current);

  // Rendering resources.
  std::shared_ptr<img::Context> context;
  img::ColorSpace colorSpace = img::ColorSpace::SRGB;  // SRGB stands for device RGB here
  dispatch::SerialQueue imageProcessingQueue{"com.QEL.ImageProcessingQueue"};

  // Source media ("nil" is an empty bitmap or a null image).
  img::Bitmap unprocessedImage, unprocessedImageLarge, unprocessedImageLargeCropRotated, unprocessedImageZoomed;
  FilterPtr rawFilter;
  std::string dataUtiFromAssets;
  std::optional<img::Properties> metadata;
  img::Image processedViewPortFrame;

  // Video.
  bool isVideo = false;
  std::shared_ptr<media::Asset> avAsset;
  img::Size avAssetFrameSize;
  int videoOrientation = 0;
  bool regenerateTimestampForVideo = false;
  bool isVideoExportInProgress = false;
  float originalFps = 0;
  bool useCinematicFps = false;

  // Mode flags.
  bool isRAWMode = false;
  bool enableProcessingPipeline = false;
  int feedbackMode = 0;
  bool prepareEditorAfterSharing = false;

  // Tool values kept outside the tool records.
  float warmthCurrentValue = 0;
  float tintCurrentValue = 0;
  float warmthCurrentValueOut = 0;
  float originalTemperature = 0, originalTint = 0;
  int unsharpMaskInputRadius = 0;

  // Film.
  std::optional<std::string> currentLookupName;
  std::string defaultLookupName;
  std::string defaultDisplayLookupName;
  std::int64_t currentlySelectedFilmCategory = 0;
  int previousCategoryId = 0;
  bool isBWFilterApplied = false;
  bool wasLookupTapped = false;

  // Grain and dust caches.
  img::Image grainTexturePreparedCached;
  // The kept texture enlarged and cut to a preview, rendered once, so that a slider drag
  // does not enlarge it again; the key is the texture, the grain size, the scale k and the
  // extent.
  struct SizedGrainTexture {
    img::Image image, texture;
    float scale = 0, viewportScaleFactor = 0;
    img::Rect extent;
  } grainTextureSizedCached;
  float grainTextureScaleCached = 0;
  int randomNumber = 0;
  bool didCropHappenForGrain = false, wasCropCancelledForGrain = false;
  std::string dustTextureName;
  bool dustTextureNameChanged = false;
  img::Image dustTexturePreparedCached;
  bool didCropHappenForDust = false, wasCropCancelledForDust = false;
  bool viewPortSizeChangedDustSwitch = false;

  // Date stamp.
  img::Bitmap timeStampImage;
  bool useTimestamp = false;
  bool timestampSwitchState = false;

  // Viewport and zoom.
  img::Size viewportSize;
  img::Size newSizeToScaleToForViewport;
  double hiresToViewPortScale = 0;
  bool isPinch2ZoomEnabled = false;
  img::Rect pinch2ZoomCropRect;
  std::unique_ptr<dispatch::Timer> pinch2zoomTimer;
  double mtkViewPanXMem = 0, mtkViewPanYMem = 0;
  double mtkViewPanXCurrentGestureSession = 0, mtkViewPanYCurrentGestureSession = 0;
  double mtkViewPanXCurrentGestureSessionLastGood4IsPanAllowed = 0;
  double mtkViewPanYCurrentGestureSessionLastGood4IsPanAllowed = 0;
  double mtkViewPinchMem = 0, mtkViewPinchCurrentGestureSession = 0;
  double mtkViewMaxPinchPanX = 0, mtkViewMaxPinchPanY = 0;

  // Links to the editor's objects.
  std::optional<QELToolContainer> qelToolContainer;
  std::shared_ptr<FilmStripLink> filmsScrollView;
  std::shared_ptr<CropToolLink> cropRotateView;
  std::optional<QELEdit> editBeingRenamed, editBeingDeleted, editBeingUpdated;
  std::string photoExportOption, videoExportOption;
  bool replaceExistingAsset = false;
  std::optional<WhatsNewContainer> whatsNewContainer;
  std::string WhatsNewResolvedNotification;

  // The reusable filter objects, created once, in this order.
  FilterPtr exposureCoreImage, contrastCoreImage, saturationCoreImage, toneCurveCoreImage, shadowsCoreImage,
      shadowsCoreImageClarityCompensation, blurCoreImage, unsharpMaskCoreImage, warmthCoreImage, warmthCoreImageOut,
      clarityCoreImage, vignetteCoreImage, lookupCoreImage, lookupCoreImageGetRaw, colorMatrix1CoreImage,
      timestampOverlayBlendCoreImage, affineClampCoreImage, affineClampCoreImageResizeImage, rgbToLinear,
      linearToRGB, sourceOverCompositing, screenBlendModeCoreImageDust, colorInvertCoreImageDust,
      multiplyBlendCoreImageDust, colorMatrix1CoreImageDust, overlayBlendCoreImageGrain, darkenBlendCoreImageGrain,
      colorMatrix1CoreImageGrain, colorMatrix2CoreImageGrain, scaleFilterGrain, cropFilterGrain,
      blurFilterResizeImage;
  // Filled when RAW development first needs them.
  FilterPtr linearToneCurveCoreImage, cropCoreImage, scalingFilter;

  // The table of filter fields with their platform filter names, in creation order.
  struct FilterSlot {
    FilterPtr PipelineStateManager::*field;
    const char* filterName;
  };
  static const std::vector<FilterSlot>& filterSlots();
};

// While it lives, the renders of `state` made on this thread are used only over `region`
// (hi-res pixels from the top left of the full-resolution picture: the zoomed region), so
// the stages rendered once per render compute only that and what it reads. A render made
// elsewhere at the same time (an export on the interface thread) is whole as ever.
class RegionOfInterest {
 public:
  RegionOfInterest(const PipelineStateManager& state, const img::Rect& region);
  ~RegionOfInterest();
  RegionOfInterest(const RegionOfInterest&) = delete;
  RegionOfInterest& operator=(const RegionOfInterest&) = delete;
  // This thread's region for `state`, or nothing.
  static const img::Rect* of(const PipelineStateManager& state);
};

// The application's instance, created on first use, exactly once under concurrent calls.
PipelineStateManager& sharedPipelineStateManager();

}  // namespace orvane
