/*
 * Opens a photo, RAW file, library item or video into the shared pipeline state, lets films, tools
 * and stored looks change that state, and renders the result on the state's queue. open resets the
 * state, loads the catalogues and then hands over to a loader for the kind of medium; photo
 * loaders leave a full-size picture from which the viewport copy is made. Each render request
 * becomes a queued renderOne, which passes its frames to the sink. Operations that replace the
 * pictures those renders read must first drain the queue.
 */
#include "editor/EditorSession.h"

#include <algorithm>
#include <cctype>

#include "catalog/CatalogDocuments.h"
#include "catalog/EditDocument.h"
#include "catalog/PresetConversionManager.h"
#include "catalog/PresetModes.h"
#include "catalog/QELPreset.h"
#include "editor/RawSession.h"
#include "editor/StoredLook.h"
#include "editor/ToolSliderSetup.h"
#include "output/ExportOptions.h"
#include "pipeline/DateStamp.h"
#include "pipeline/FilterChain.h"
#include "pipeline/GrainStage.h"
#include "pipeline/ImageSizing.h"
#include "pipeline/RawDevelopment.h"
#include "pipeline/ToolValueScales.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"
#include "platform/media/Asset.h"
#include "platform/photos/FileProbe.h"
#include "platform/photos/ImageManager.h"
#include "platform/raw/RawDecoder.h"
#include "shell/DeviceTypeManager.h"

namespace orvane {
namespace {

// The unsigned char parameter matters: std::toupper is undefined for negative values, which bytes
// above 0x7F are where char is signed.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

photos::ImageRequestOptions libraryRequest(photos::Version version) {
  photos::ImageRequestOptions options;
  options.version = version;
  options.deliveryMode = photos::DeliveryMode::HighQualityFormat;
  options.resizeMode = photos::ResizeMode::Exact;
  // loadLibraryPhoto fills a local variable from the callback and reads it straight after the
  // call, so the answer has to arrive before the request returns.
  options.synchronous = true;
  options.networkAccessAllowed = true;
  return options;
}

// `image` drawn whole as RGBA8 by the state's context; empty, with the failure logged,
// when there is no image or it cannot be drawn.
img::Bitmap drawn(const PipelineStateManager& state, const img::Image& image, const std::string& what) {
  std::string error;
  std::optional<img::Bitmap> pixels =
      image ? state.renderContext().render(image, image.extent(), img::PixelFormat::RGBA8, std::nullopt, &error)
            : std::nullopt;
  // An absent image sets no error text, so the log line gets "no image" in its place.
  if (!pixels) diag::log(what + " failed: " + (error.empty() ? std::string("no image") : error));
  return pixels ? std::move(*pixels) : img::Bitmap();
}

}  // namespace

// Matches the display name or the lookup image name without regard to case, and the ".PNG" ending
// may be left out: "abc" finds "ABC.png". The first match in catalogue order wins. `category` is
// written only on a match, and the pointer returned is into `films`, so it is good only while that
// container stays unchanged.
const QELFilm* findFilm(const QELFilmCategoryContainer& films, const std::string& name, std::int32_t& category) {
  const std::string wanted = upper(name);
  for (const QELFilmCategory& c : films.qelFilmCategories)
    for (const QELFilmPack& pack : c.qelFilmPacks)
      for (const QELFilm& film : pack.qelFilms)
        if (upper(film.filterName) == wanted || upper(film.lookupImageName) == wanted ||
            upper(film.lookupImageName) == wanted + ".PNG") {
          category = c.filterCategory;
          return &film;
        }
  return nullptr;
}

// crop_ starts with a StoredCrop, and setCropTool puts a new one in when given null, so the link
// always points at something.
EditorSession::EditorSession(PipelineStateManager& state, PresetManager& presets, EditManager* edits)
    : state_(state), presets_(presets), edits_(edits), crop_(std::make_shared<StoredCrop>()) {}

EditorSession::~EditorSession() {
  // Queued renders read the session through the state's links; they end before it does.
  waitForRenders();
  setFrameSink({});
  // The state outlives the session and holds a pointer to it that owns nothing. It is cleared only
  // if it is still this session's, so as not to cut off a session that has since taken its place.
  if (state_.filmsScrollView.get() == this) state_.filmsScrollView.reset();
}

// Always returns false, so a loader can record the reason and leave in one statement.
bool EditorSession::fail(OpenFailure failure, const std::string& error) {
  failure_ = failure;
  error_ = error;
  diag::log("The editor could not open its medium: " + error);
  return false;
}

bool EditorSession::open(const EditorSource& source, const OpeningOptions& options) {
  failure_ = OpenFailure::None;
  error_.clear();
  bool video = source.video;
  // For a library item its own type decides, and source.video is ignored.
  if (source.asset) video = PipelineStateManager::isAssetAVideo(&*source.asset);
  if (video) diag::log("This is Video");
  // Has to run before either loader: it resets the state, and the loaders use the tool catalogue
  // it installs.
  if (!SetupNonUI(video, options)) return false;
  if (video) return openVideo(source);
  return PrepareImage(source, options);
}

bool EditorSession::SetupNonUI(bool isVideo, const OpeningOptions& options) {
  const bool dateStamp = options.dateStamp;
  state_.resetForSession();
  state_.applySetupDefaults(sharedImageProcessingManager().GetRandomDustTextureName());
  state_.isVideo = isVideo;
  std::optional<QELToolContainer> tools;
  std::optional<QELFilmCategoryContainer> films;
  // Both catalogues are read into locals and moved into place only when both have loaded, so a
  // failure never leaves new tools beside old films.
  if (deserialiseTools(tools, isVideo, dateStamp) != DocumentLoad::Replaced || !tools ||
      deserialiseFilmContainer(films) != DocumentLoad::Replaced || !films)
    return fail(OpenFailure::Catalogue, "the tool or film catalogue cannot be read from " +
                                            foundation::Bundle::main().root().string());
  films_ = std::move(*films);
  state_.qelToolContainer = std::move(tools);
  state_.timestampSwitchState = dateStamp;
  chosen_ = {state_.defaultLookupName.empty() ? kDefaultLookupName : state_.defaultLookupName, kNoFilmDisplayName};
  // An aliasing pointer with an empty owner: it refers to the session without keeping it alive or
  // deleting it. The destructor therefore has to take it back.
  state_.filmsScrollView = std::shared_ptr<FilmStripLink>(std::shared_ptr<FilmStripLink>{}, this);
  state_.cropRotateView = crop_;
  state_.enableProcessingPipeline = true;
  if (options.store) {
    editContainer_ = deserialiseEdits(*options.store);
    HelperManager::InitDefaultExportOptions(state_, *options.store);
  }
  // Records the untouched look as the applied edit. It comes last because it reads both the tool
  // container and chosen_, which are set above.
  ConstructEditAndStoreAsLastAppliedEdit();
  return true;
}

void EditorSession::PrepareContext(bool rawMode) { state_.makeContext(rawMode); }

bool EditorSession::PrepareImage(const EditorSource& source, const OpeningOptions& options) {
  const int viewportType = sharedDeviceTypeManager().GetDeviceTypeForViewPort(options.screen);
  // Declared out here so that it lasts until the metadata is needed. If the decode fails first,
  // the future's destructor waits for the reading thread to finish.
  std::future<std::optional<img::Properties>> properties;
  if (source.asset && source.library) {
    if (!loadLibraryPhoto(source)) return false;
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source.file, ec))
      return fail(OpenFailure::MissingFile, source.file.string() + ": no such file");
    // The extension alone decides, and a handed-over file is treated as an ordinary photo even if
    // it has a RAW extension.
    const bool raw =
        !source.handedOver && !photos::rawTypeIdentifierForExtension(source.file.extension().string()).empty();
    if (raw) {
      if (!loadRawFile(source.file, options)) return false;
    } else {
      // The properties are read on a thread of their own while the picture decodes.
      properties = std::async(std::launch::async, [file = source.file] { return img::imageProperties(file); });
      if (!loadPhotoFile(source.file, options)) return false;
    }
    if (source.consumed) source.consumed();
  }
  // The copy is made alongside only when the decode is too, and never for RAW; otherwise it is
  // finished before this method goes on.
  if (options.decodeAlongside && options.viewportAlongside && !state_.isRAWMode)
    viewportCopy_ = preparePhoneViewportAlongside(state_, state_.unprocessedImageLarge, options.screen, viewportType);
  else
    preparePhoneViewport(state_, state_.unprocessedImageLarge, options.screen, viewportType);
  // A library asset's properties come with its content-editing input (the screen asks
  // for them); a file's are its own.
  if (!source.asset) {
    // get() waits for the reading thread. A RAW file starts no such thread, so its future is not
    // valid and must not be asked; its metadata is left empty.
    state_.metadata = properties.valid() ? properties.get() : std::nullopt;
    state_.useTimestamp = true;
    // The stamp needs both the metadata and the viewport size, so it is made only after the two
    // steps above.
    if (state_.timestampSwitchState)
      HelperManager::RefreshTimestampImage(state_.metadata, state_.newSizeToScaleToForViewport, false, state_);
  }
  return true;
}

// With decodeAlongside, the picture may be adopted while it is still decoding, and a later error
// is learned through decodeFailure. Otherwise the file is decoded completely here and wrapped in
// the same type, so the code below handles both alike.
bool EditorSession::loadPhotoFile(const std::filesystem::path& file, const OpeningOptions& options) {
  PrepareContext(false);
  std::string error;
  if (options.decodeAlongside) {
    decoding_ = img::DecodingImage::open(file, &error);
  } else if (auto decoded = img::readImage(file, &error)) {
    decoding_ = img::DecodingImage::decoded(std::move(*decoded));
  }
  if (!decoding_) return fail(OpenFailure::UnreadableFile, file.string() + ": " + error);
  const img::DecodedImage& decoded = decoding_->image();
  // Drawn upright first, then bounded by the budget.
  state_.unprocessedImageLarge =
      sharedImageProcessingManager().checkMaxSize(img::orientedUpright(decoded.bitmap, decoded.orientation));
  return true;
}

bool EditorSession::loadRawFile(const std::filesystem::path& file, const OpeningOptions& options) {
  // RAW: the decoder develops the picture for every render (linear light, float).
  std::string error;
  const auto bytes = img::readFileBytes(file, &error);
  // The decoder is made only if the bytes were read; both steps write to the same `error`, so the
  // message names whichever failed.
  auto decoder = bytes ? raw::RawDecoderFilter::make(*bytes, &error, {options.lensCorrections}) : nullptr;
  if (!decoder) return fail(OpenFailure::UnreadableFile, file.string() + ": " + error);
  // Set only once a decoder exists, so an unreadable file leaves RAW mode off. The context made
  // next depends on the mode.
  state_.isRAWMode = true;
  state_.dataUtiFromAssets = photos::rawTypeIdentifierForExtension(file.extension().string());
  PrepareContext(true);
  // The photo's as-shot white balance goes to the shared preset slots, where a saved look
  // finds it when it is brought into RAW units.
  if (!adoptRawDecoder(decoder, state_, tools(), presets_))
    return fail(OpenFailure::UnreadableFile, file.string() + ": the RAW picture could not be developed");
  return true;
}

bool EditorSession::loadLibraryPhoto(const EditorSource& source) {
  photos::Library& library = *source.library;
  state_.isRAWMode = IsRawMode(library, *source.asset, state_, source.handedOver);
  PrepareContext(state_.isRAWMode);
  if (state_.isRAWMode) {
    std::string error;
    if (!PrepareRawImage(library, *source.asset, state_, tools(), presets_, &error)) {
      // Mode 4 selects the library alert, whose single answer closes the editor.
      state_.feedbackMode = 4;
      return fail(OpenFailure::LibraryData, error);
    }
    return true;
  }
  std::optional<photos::ImageData> data;
  photos::ImageManager(source.library)
      .requestImageData(*source.asset, libraryRequest(photos::Version::Current),
                        [&data](std::optional<photos::ImageData> answer) { data = std::move(answer); });
  // Filled in beforehand because the decoder, which would write its own message, is not called
  // when there is no data.
  std::string error = "the photo library has no data for this photo";
  std::optional<img::DecodedImage> decoded = data ? img::readImage(data->data, &error) : std::nullopt;
  if (!decoded) {
    // The data could not be fetched or decoded: the library rules decide what the user sees.
    state_.feedbackMode = 4;
    return fail(OpenFailure::LibraryData, error);
  }
  state_.unprocessedImageLarge =
      sharedImageProcessingManager().checkMaxSize(img::orientedUpright(decoded->bitmap, decoded->orientation));
  return true;
}

// Either the library supplies the movie or it is opened from the file. No still picture is loaded,
// so renderOne later draws nothing for a video and only reports the request as done.
bool EditorSession::openVideo(const EditorSource& source) {
  state_.useTimestamp = true;
  state_.isRAWMode = false;
  std::string error;
  if (source.asset && source.library) {
    photos::ImageManager images(source.library);
    state_.initVideoAsset(&*source.asset, nullptr, &images);
    if (!state_.avAsset) return fail(OpenFailure::LibraryData, "the photo library has no movie for this video");
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(source.file, ec))
      return fail(OpenFailure::MissingFile, source.file.string() + ": no such file");
    auto movie = media::Asset::open(source.file, &error);
    // A file that opens but has only sound is refused as well; the message below tells the two
    // cases apart by whether `movie` is set.
    if (!movie || !movie->firstTrack(media::Track::Type::Video))
      return fail(OpenFailure::UnreadableFile,
                  source.file.string() + ": " + (movie ? std::string("the movie has no video track") : error));
    state_.initVideoAsset(nullptr, movie, nullptr, source.consumed);
  }
  PrepareContext(false);
  return true;
}

// Without a decode kept by loadPhotoFile there is nothing to ask, and the result is empty.
std::string EditorSession::decodeFailure() { return decoding_ ? decoding_->finish() : std::string(); }

// Stores a position given in slider units, finding the tool without regard to case. A position
// outside the scale is refused, not clamped: on a scale from 0 to 12, 12 is stored and 13 gives an
// error. No render is requested, so the caller asks for one when its changes are complete.
bool EditorSession::setSliderPosition(const std::string& toolName, int position, bool second, std::string* error) {
  const std::string name = upper(toolName);
  QELTool* tool = state_.qelToolContainer ? toolNamed(&*state_.qelToolContainer, name) : nullptr;
  const auto refuse = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!tool) return refuse("no tool named \"" + name + "\" (see orvane-cli tools)");
  if (second && !tool->useSecondSlider) return refuse(name + " has no second slider");
  const int minScale = second ? tool->minScaleValue2 : tool->minScaleValue;
  const int maxScale = second ? tool->maxScaleValue2 : tool->maxScaleValue;
  if (position < minScale || position > maxScale)
    return refuse(name + " takes positions from " + std::to_string(minScale) + " to " + std::to_string(maxScale));
  storeSliderPosition(*tool, position, second, state_.isRAWMode);
  return true;
}

// An unknown name changes nothing. A known one updates the film but queues no render.
bool EditorSession::selectFilmNamed(const std::string& name) {
  std::int32_t category = -1;
  const QELFilm* film = findFilm(films_, name, category);
  if (!film) return false;
  selectFilm(*film, category, false);
  return true;
}

// The session passes itself as the target, so the film and dust texture of the look come back
// through selectFilm, selectNoFilm and the dust texture methods below.
void EditorSession::applyLook(const QELPreset& look) {
  RestoreOptions options;
  options.includeDefaults = true;
  applyStoredLook(look, options, tools(), state_.isRAWMode, presets_, &films_, *this);
}

bool EditorSession::shouldOfferLastEdits(bool alreadyShown) const {
  return !alreadyShown && PresetContainsNonDefaultValues(presets_.activePreset);
}

void EditorSession::useLastEdits() {
  PresetConversionManager converter;
  // Worked on as a copy, so that activePreset changes only once the look is in the units of this
  // session.
  QELPreset look = presets_.activePreset;
  const bool rawLook = converter.IsRawPreset(look);
  if (state_.isRAWMode && !rawLook) {
    // Going to RAW uses this photo's own white balance from the shared presets; the opposite
    // direction below has no such photo and takes the catalogue's values.
    converter.ConvertPresetFromNonRawToRaw(look, &tools(), presets_.preWarmthRawDefault, presets_.preTintRawDefault);
  } else if (!state_.isRAWMode && rawLook) {
    const RawWhiteBalance catalogue = catalogueWhiteBalance(&tools());
    converter.ConvertPresetFromRawToNonRaw(look, &tools(), catalogue.warmth, catalogue.tint);
  }
  presets_.activePreset = look;
  HelperManager::UpdateGrainTextureMonoFlag(look.lookupName, state_);
  RestoreOptions options{true, true, true, true};
  RestorePreset(look, options, &tools(), state_.isRAWMode, &films_, *this);
  // Comes after the restore, since it builds the edit from the tools and film as they now stand.
  ConstructEditAndStoreAsLastAppliedEdit();
}

// Shows the film of the active look without touching the sliders or queuing a render. If the
// catalogue has no film of that name, the choice stays as it was and the listener is not told.
void EditorSession::showActiveFilmWithoutRendering() {
  const QELPreset& look = presets_.activePreset;
  if (const auto match = findFilmByLookupName(&films_, look.lookupName)) {
    const FilmChoice film = filmChoice(*match->film);
    chosen_ = film;
    state_.currentLookupName = film.lookupName;
    if (listener_) listener_->filmSelected(film, match->filterCategory, false);
  }
}

void EditorSession::ConstructEditAndStoreAsLastAppliedEdit() {
  // The edit manager is optional, and before the catalogues are loaded there is no look to build.
  if (!edits_ || !state_.qelToolContainer) return;
  edits_->setAppliedEdit(ConstructLook(&tools(), state_.isRAWMode, {chosen_.lookupName, chosen_.displayName},
                                       state_.dustTextureName));
}

void EditorSession::setCropTool(std::shared_ptr<CropToolLink> crop) {
  crop_ = crop ? std::move(crop) : std::make_shared<StoredCrop>();
  state_.cropRotateView = crop_;
}

// Takes over the end of a crop, applied or cancelled. The copies made from the old framing are
// emptied, the viewport copy is refitted, and exactly one of each pair of flags ends up true. No
// render is queued here.
void EditorSession::cropRotateResult(bool cropped) {
  // The working copy and the flags are what queued renders read.
  waitForRenders();
  state_.unprocessedImageLargeCropRotated = {};
  {
    // The zoomed copy is read by other threads through uneditedImage, so emptying the queue is not
    // enough and the lock is needed too.
    std::lock_guard lock(zoomedMutex_);
    state_.unprocessedImageZoomed = {};
  }
  refitViewportCopy(state_);
  state_.didCropHappenForGrain = state_.didCropHappenForDust = cropped;
  state_.wasCropCancelledForGrain = state_.wasCropCancelledForDust = !cropped;
  // Read after the refit, so that the date stamp is made for the new picture size and not the old
  // one.
  const img::Size size{double(state_.unprocessedImage.width()), double(state_.unprocessedImage.height())};
  if (state_.timestampSwitchState) HelperManager::RefreshTimestampImage(state_.metadata, size, false, state_);
}

// Stores the current look as the active one, converted to ordinary units in a RAW session;
// useLastEdits converts it back if the next picture is RAW.
void EditorSession::ConstructPreset() {
  if (!state_.qelToolContainer) return;
  const QELPreset look =
      ConstructLook(&tools(), state_.isRAWMode, {chosen_.lookupName, chosen_.displayName}, state_.dustTextureName);
  presets_.activePreset = state_.isRAWMode ? lookInOrdinaryUnits(look, &tools(), presets_) : look;
}

std::string EditorSession::lookupName() const { return chosen_.lookupName; }

void EditorSession::chooseNewDustTexture() {
  state_.dustTextureName = sharedImageProcessingManager().GetRandomDustTextureName();
}

void EditorSession::selectNoFilm(bool showFilterName) {
  choose({state_.defaultLookupName.empty() ? kDefaultLookupName : state_.defaultLookupName, kNoFilmDisplayName},
         -1, showFilterName);
}

void EditorSession::selectFilm(const QELFilm& film, std::int32_t filterCategory, bool showFilterName) {
  state_.currentlySelectedFilmCategory = filterCategory;
  choose(filmChoice(film), filterCategory, showFilterName);
}

// The common end of each film choice. The listener is told last, so it finds chosen_, the lookup
// name and the grain flag already agreeing.
void EditorSession::choose(const FilmChoice& film, std::int32_t category, bool showFilterName) {
  chosen_ = film;
  state_.currentLookupName = film.lookupName;
  HelperManager::UpdateGrainTextureMonoFlag(film.lookupName, state_);
  if (listener_) listener_->filmSelected(film, category, showFilterName);
}

// Without a listener nothing is queued, and the session's user has to call TriggerImageProcessing.
void EditorSession::rerender() {
  if (listener_) TriggerImageProcessing();
}

void EditorSession::refreshToolStrip() {
  if (listener_) listener_->toolStripChanged();
}

void EditorSession::setFrameSink(FrameSink sink) {
  // renderOne calls the sink under the same lock, so once this returns the old sink is neither
  // running nor going to be called. It also means that a sink calling this method would ask for a
  // lock its own thread already holds.
  std::lock_guard lock(sinkMutex_);
  sink_ = std::move(sink);
}

std::uint64_t EditorSession::TriggerImageProcessing(RenderKind kind, std::function<void()> followUp) {
  const std::uint64_t request = ++requests_;
  const int now = ++waiting_;
  // Raises the recorded maximum without a lock. A failed exchange loads the present value into
  // `most`: with 5 waiting and 3 recorded, a rival's 4 leads to another try, while a rival's 6
  // ends the loop.
  for (int most = mostWaiting_.load(); now > most && !mostWaiting_.compare_exchange_weak(most, now);) {
  }
  // The zoom is copied when the render is asked for, so later pinching does not alter a request
  // already queued. The tool and film settings, in contrast, are read when it runs.
  const ZoomRequest zoom{state_.isPinch2ZoomEnabled, state_.pinch2ZoomCropRect};
  state_.imageProcessingQueue.async([this, kind, request, zoom, followUp = std::move(followUp)] {
    renderOne(kind, request, zoom, followUp);
    // Lowered only after the render, so the count includes the one being drawn.
    --waiting_;
  });
  return request;
}

// Runs on the queue and calls the sink at least once per request. Without zoom, a drag draws the
// main view; with zoom, a drag draws neither view, a ZoomRedraw only the zoomed one, and other
// kinds both, main view first. Two frames can therefore carry the same request number, told apart
// by the last field.
void EditorSession::renderOne(RenderKind kind, std::uint64_t request, const ZoomRequest& zoom,
                              const std::function<void()>& followUp) {
  const bool photo = !state_.isVideo && !state_.unprocessedImage.empty();
  // A drag while zoomed draws nothing: the zoom view is redrawn when it settles.
  const bool mainView = photo && kind != RenderKind::ZoomRedraw && !(kind == RenderKind::SliderDrag && zoom.enabled);
  const bool zoomView = photo && zoom.enabled && kind != RenderKind::SliderDrag;
  if (mainView) {
    const img::Image image = HelperManager::processCoreImageFiltersInnerFunction(true, state_, {}, false);
    img::Bitmap pixels = drawn(state_, image, "The editor's render");
    // Taken only after the drawing, so that setFrameSink waits for a hand-over at most and not for
    // a whole render. A failed render is still handed over, as an empty bitmap.
    std::lock_guard lock(sinkMutex_);
    if (sink_) sink_({std::move(pixels), request, false});
  }
  if (zoomView) {
    img::Bitmap pixels = renderZoomFrame(zoom.cropRect);
    std::lock_guard lock(sinkMutex_);
    if (sink_) sink_({std::move(pixels), request, true});
  }
  if (!mainView && !zoomView) {
    // Nothing to draw (a video, a drag while zoomed): the sink still learns that the
    // request is done, since the slider's next value waits for it.
    std::lock_guard lock(sinkMutex_);
    if (sink_) sink_({img::Bitmap(), request, false});
  }
  // Posted after the sink has been called, even if nothing was drawn, and run on the main queue
  // and not on this one.
  if (followUp) dispatch::main().async(followUp);
}

// Stores the unedited region first, then renders the edited one, so a before-and-after view has
// its picture by the time the frame arrives.
img::Bitmap EditorSession::renderZoomFrame(const img::Rect& cropRect) {
  const ImageProcessingManager& manager = sharedImageProcessingManager();
  img::Bitmap unedited = manager.InitUnprocessedImageZoomed(state_, cropRect);
  {
    std::lock_guard lock(zoomedMutex_);
    state_.unprocessedImageZoomed = std::move(unedited);
  }
  // The whole look at full resolution, of which only the region (and what it reads) is
  // computed.
  const RegionOfInterest region(state_, cropRect);
  const img::Image full = HelperManager::processCoreImageFiltersInnerFunction(false, state_, {}, true);
  const img::Image shown = manager.PinchAndZoomProcessedHiResCI(full, state_, cropRect, state_.viewportSize);
  return drawn(state_, shown, "The editor's zoomed render");
}

void EditorSession::waitForRenders() {
  // An empty task returns once everything queued before it is done. Waiting from the queue itself
  // would never end, so that case returns at once.
  if (!state_.imageProcessingQueue.isCurrent()) state_.imageProcessingQueue.sync([] {});
}

bool EditorSession::resizeViewport(double widthPixels, double heightPixels) {
  // A video, or a session that has not loaded a picture, has nothing to refit.
  if (state_.unprocessedImageLarge.empty()) return false;
  device::Screen pixels;
  // The sizes given are already in pixels, so a scale of 1 keeps them from being multiplied again.
  pixels.scale = pixels.nativeScale = 1;
  // The refit reads and replaces the working copy, which queued renders read.
  waitForRenders();
  return prepareTabletViewport(state_, {widthPixels, heightPixels}, pixels, 0);
}

// Returned by value under the lock, because the render queue can replace the picture at any
// moment.
img::Bitmap EditorSession::uneditedZoomedImage() const {
  std::lock_guard lock(zoomedMutex_);
  return state_.unprocessedImageZoomed;
}

img::Bitmap EditorSession::uneditedImage() const {
  if (state_.isPinch2ZoomEnabled) {
    std::lock_guard lock(zoomedMutex_);
    // The zoomed copy is empty until the first zoom frame and again after a crop; the ordinary
    // viewport copy stands in until it is there.
    if (!state_.unprocessedImageZoomed.empty()) return state_.unprocessedImageZoomed;
  }
  return state_.unprocessedImage;
}

}  // namespace orvane
