/*
 * Renders small previews of saved edits on the private queue of its own pipeline state. setPicture
 * queues the scaling of a source picture and the set-up of the state; each later render queues one
 * look, which is restored into the state's tools, filtered and handed to the delivery callback. A
 * shared generation counter makes queued work obsolete: each task remembers the number current
 * when it was asked for and does nothing if that has changed by the time it runs.
 */
#include "editor/EditThumbnails.h"

#include <algorithm>
#include <cmath>

#include "catalog/CatalogLookups.h"
#include "catalog/LookCapture.h"
#include "catalog/PresetModes.h"
#include "pipeline/DustStage.h"
#include "pipeline/FilterChain.h"
#include "pipeline/GrainStage.h"
#include "pipeline/ImageSizing.h"
#include "platform/diag/Log.h"

namespace orvane {

// The look's film and dust texture, kept in the thumbnail state.
class EditThumbnailRenderer::Target final : public LookTarget {
 public:
  // Only the reference may be stored here: state_ is declared after target_ in the renderer, so it
  // is not yet constructed when this runs.
  explicit Target(PipelineStateManager& state) : state_(state) {}
  std::string currentDustTextureName() const override { return state_.dustTextureName; }
  void setDustTextureName(const std::string& name) override { state_.dustTextureName = name; }
  void chooseNewDustTexture() override {}  // a thumbnail keeps its texture
  void dustTextureChanged() override { state_.dustTextureNameChanged = true; }
  void selectNoFilm(bool) override { choose(state_.defaultLookupName); }
  void selectFilm(const QELFilm& film, std::int32_t category, bool) override {
    state_.currentlySelectedFilmCategory = category;
    choose(filmChoice(film).lookupName);
  }
  void rerender() override {}
  void refreshToolStrip() override {}

 private:
  // The mono flag depends on the film, so each change of lookup has to update it as well.
  void choose(const std::string& lookupName) {
    state_.currentLookupName = lookupName;
    HelperManager::UpdateGrainTextureMonoFlag(lookupName, state_);
  }
  PipelineStateManager& state_;
};

EditThumbnailRenderer::EditThumbnailRenderer(const QELToolContainer& tools, const QELFilmCategoryContainer& films,
                                             int longSide, Delivery delivery)
    : tools_(tools),
      films_(films),
      longSide_(std::max(1, longSide)),
      delivery_(std::move(delivery)),
      target_(std::make_unique<Target>(state_)) {}

// Queued tasks hold a bare `this`, so the queue must be drained before the members go. Raising the
// generation first turns the waiting tasks into quick returns.
EditThumbnailRenderer::~EditThumbnailRenderer() {
  cancelPending();
  waitUntilIdle();
}

std::string EditThumbnailRenderer::lookKey(const QELPreset& look) { return orvane::lookKey(look); }

void EditThumbnailRenderer::cancelPending() { ++generation_; }

void EditThumbnailRenderer::waitUntilIdle() { state_.imageProcessingQueue.sync([] {}); }

void EditThumbnailRenderer::setPicture(std::function<img::Bitmap()> picture) {
  // Raising the number also drops thumbnails still queued for the previous picture.
  const std::uint64_t generation = ++generation_;
  state_.imageProcessingQueue.async([this, generation, picture = std::move(picture)] {
    // A later picture replaces this one before it is even made.
    if (generation == generation_.load()) preparePicture(picture);
  });
}

void EditThumbnailRenderer::preparePicture(const std::function<img::Bitmap()>& picture) {
  // Cleared first, so any early return below leaves no picture and later render tasks deliver
  // nothing. The flag is read and written only on the queue and needs no lock.
  hasPicture_ = false;
  const img::Bitmap source = picture ? picture() : img::Bitmap();
  if (source.empty()) return;
  const img::Size fitted = ImageProcessingManager::aspectFit(
      {double(source.width()), double(source.height())}, {double(longSide_), double(longSide_)});
  // Keeps both sides at one pixel or more: a fitted height of 0.25 rounds to 0 and is raised to 1.
  const img::Size size{std::max(1.0, std::round(fitted.width)), std::max(1.0, std::round(fitted.height))};
  const img::Bitmap small = ImageProcessingManager::imageWithImageScaledToSize(source, size);
  if (small.empty()) return;

  // The reset has to come before the assignments that follow, which build the thumbnail session on
  // top of it.
  state_.resetForSession();
  state_.applySetupDefaults(dustTextureNames().front());
  state_.isVideo = true;
  state_.isRAWMode = false;
  state_.qelToolContainer = tools_;
  state_.makeContext(false);
  state_.unprocessedImage = small;
  // Working copy and full picture are the same bitmap, which is why the scale between them is set
  // to 1 below.
  state_.unprocessedImageLarge = small;
  state_.viewportSize = state_.newSizeToScaleToForViewport = state_.avAssetFrameSize = size;
  state_.hiresToViewPortScale = 1;
  state_.useTimestamp = false;
  state_.timestampSwitchState = false;
  hasPicture_ = true;
}

void EditThumbnailRenderer::render(const QELEdit& edit, std::string tag) {
  // The number is read, not raised, so any number of thumbnails can wait together. One asked for
  // before the latest setPicture is dropped.
  const std::uint64_t generation = generation_.load();
  // The uuid and look are copied into the task, so the caller may change or delete the edit while
  // it waits.
  state_.imageProcessingQueue.async([this, generation, uuid = edit.uuid, look = edit.qelPreset, tag = std::move(tag)] {
    if (generation != generation_.load() || !hasPicture_) return;
    img::Bitmap thumbnail = renderLook(look);
    // A failed render is not reported to the callback; the caller must not count on one delivery
    // per request.
    if (!thumbnail.empty() && delivery_) delivery_(uuid, tag, std::move(thumbnail));
  });
}

img::Bitmap EditThumbnailRenderer::renderLook(const QELPreset& look) {
  // The tool container exists only once preparePicture has succeeded; render checks hasPicture_
  // before coming here.
  QELToolContainer& tools = *state_.qelToolContainer;
  // A stored RAW edit shows in ordinary units, as it is tried on an ordinary photo.
  const QELPreset ordinary = presetForPreview(look, &tools, false, presets_);
  RestorePreset(ordinary, {true, false, false, false}, &tools, false, &films_, *target_);
  const img::Image frame = img::Image::fromBitmap(state_.unprocessedImage);
  const img::Image image = HelperManager::processCoreImageFiltersInnerFunction(true, state_, frame, false);
  if (!image) return {};
  std::string error;
  std::optional<img::Bitmap> pixels =
      state_.renderContext().render(image, frame.extent(), img::PixelFormat::RGBA8, std::nullopt, &error);
  if (!pixels) {
    diag::log("An edit's thumbnail could not be rendered: " + error);
    return {};
  }
  return std::move(*pixels);
}

}  // namespace orvane
