#pragma once
// One editing session, shared by the editor screen and the command line so that the two
// cannot drift apart: opening a photo or a video (catalogues, the RAW decision, the
// rendering context, the picture bounded by the memory budget and its viewport copy),
// the look (film, slider positions, saved looks, the previous session's look), render
// requests on the state's serial queue, and closing with the look kept for the next
// session.
//
// The session is the screen's Qt-free half: it is the film strip's and the look's
// target for the pipeline, and it reports what the screen must show through Listener.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "catalog/CatalogLookups.h"
#include "catalog/EditManager.h"
#include "catalog/LookCapture.h"
#include "catalog/LookTarget.h"
#include "catalog/PresetManager.h"
#include "catalog/QELFilm.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"
#include "pipeline/EditorLinks.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/device/DeviceFacts.h"
#include "platform/image/io/DecodingImage.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

// What a session opens: a library asset (with its library), or a file.
struct EditorSource {
  std::shared_ptr<photos::Library> library;
  std::optional<photos::Asset> asset;
  std::filesystem::path file;
  bool video = false;  // a file: open it as a movie
  // A handed-over copy whose asset the library does not hold: never RAW, and `consumed`
  // runs once its data was read (it empties the shared container).
  bool handedOver = false;
  std::function<void()> consumed;
};

struct OpeningOptions {
  bool dateStamp = false;        // the stored date-stamp setting
  bool lensCorrections = true;   // RAW files: the lens's measured corrections
  // A file's picture may be handed to the chain while it still decodes (a caller that
  // checks decodeFailure() before keeping what it rendered).
  bool decodeAlongside = false;
  // With decodeAlongside: the viewport copy is drawn on a thread of its own too.
  bool viewportAlongside = false;
  device::Screen screen = device::mainScreen();
  // The user's store, for the application: the saved edits and the export choices are
  // read from it. The command line opens without one.
  prefs::PreferencesStore* store = nullptr;
};

// Why an opening failed: the screen shows a plain message for the first two and the
// library rules (feedbackMode 4) for the third.
enum class OpenFailure { None, MissingFile, UnreadableFile, LibraryData, Catalogue };

// A film by display name or look-up image name (any case, ".png" optional), with its
// category.
const QELFilm* findFilm(const QELFilmCategoryContainer& films, const std::string& name, std::int32_t& category);

class EditorSession final : public LookTarget, public FilmStripLink {
 public:
  // What the screen shows of the session; every call is on the thread that changed the
  // look (the main thread), except frames (see FrameSink).
  struct Listener {
    virtual ~Listener() = default;
    virtual void filmSelected(const FilmChoice& film, std::int32_t category, bool showFilterName) = 0;
    virtual void toolStripChanged() = 0;
  };

  // One finished render of the viewport: the processed picture, or the unedited one while
  // compare is held.
  struct Frame {
    img::Bitmap pixels;
    std::uint64_t request = 0;  // the request it answers
    bool zoom = false;          // for the zoom view
  };
  // Receives every finished frame on the render queue's thread.
  using FrameSink = std::function<void(Frame)>;

  enum class RenderKind {
    Trigger,        // a change: the main view, and the zoom view while a zoom is active
    SliderDrag,     // the main view only, and not while zoomed
    SliderRelease,  // as Trigger, then the follow-up on the main queue
    ZoomRedraw,     // the zoom view only (the full-resolution region), while zoomed
  };

  EditorSession(PipelineStateManager& state, PresetManager& presets, EditManager* edits = nullptr);
  ~EditorSession() override;
  EditorSession(const EditorSession&) = delete;
  EditorSession& operator=(const EditorSession&) = delete;

  // The opening sequence. False with failure() and error() when the medium cannot be
  // opened; the state then holds no picture.
  bool open(const EditorSource& source, const OpeningOptions& options);
  OpenFailure failure() const { return failure_; }
  const std::string& error() const { return error_; }

  // The steps of the opening, in order (open() runs them).
  bool SetupNonUI(bool isVideo, const OpeningOptions& options);
  void PrepareContext(bool rawMode);
  bool PrepareImage(const EditorSource& source, const OpeningOptions& options);

  // A file's picture decoded alongside: waits for its last row; "" or why it failed.
  std::string decodeFailure();

  bool isVideo() const { return state_.isVideo; }
  bool isRawMode() const { return state_.isRAWMode; }
  PipelineStateManager& state() { return state_; }
  PresetManager& presets() { return presets_; }
  QELToolContainer& tools() { return *state_.qelToolContainer; }
  const QELFilmCategoryContainer& films() const { return films_; }
  const std::optional<QELEditCategoryContainer>& edits() const { return editContainer_; }
  FilmChoice chosenFilm() const { return chosen_; }
  void setListener(Listener* listener) { listener_ = listener; }

  // The look. A slider position of a tool's first or second slider, as the strips and
  // "--set" give it; false with `error` for an unknown tool or a position out of range.
  bool setSliderPosition(const std::string& toolName, int position, bool second, std::string* error);
  // A film by name (see findFilm); false when there is none.
  bool selectFilmNamed(const std::string& name);
  // A saved look, brought into the session's units and applied with its defaults.
  void applyLook(const QELPreset& look);

  // The previous session's look: whether to offer it ("Use last edits?", once per session),
  // taking it, and the strip showing its film when it is not offered.
  bool shouldOfferLastEdits(bool alreadyShown) const;
  void useLastEdits();
  void showActiveFilmWithoutRendering();
  // The applied look, recorded as the last applied edit.
  void ConstructEditAndStoreAsLastAppliedEdit();

  // The crop tool the pipeline reads (nothing cropped until one is attached).
  void setCropTool(std::shared_ptr<CropToolLink> crop);
  // The crop tool's last "use" changed the crop (`cropped`) or removed it: the working
  // copy is the new crop fitted into the viewport, the grain and dust textures are made
  // again, and so is the date stamp. The caller asks for the render.
  void cropRotateResult(bool cropped);

  // Renders. Each request is a block on the state's serial queue; none is merged or
  // dropped; the caller never waits. `followUp` runs on the main queue after the render.
  void setFrameSink(FrameSink sink);
  std::uint64_t TriggerImageProcessing(RenderKind kind = RenderKind::Trigger, std::function<void()> followUp = {});
  // Render requests made so far (the number of the last one).
  std::uint64_t requestsMade() const { return requests_.load(); }
  // Requests queued or running now, and the most ever at once.
  int rendersWaiting() const { return waiting_.load(); }
  int mostRendersWaiting() const { return mostWaiting_.load(); }
  // Blocks until every request made so far has finished (tests, closing, the CLI).
  void waitForRenders();

  // The viewport follows the image area: its size in device pixels. Re-derives the
  // working copy; false when a side is not positive.
  bool resizeViewport(double widthPixels, double heightPixels);

  // Compare: the unedited working copy (the zoomed one while a zoom is active).
  img::Bitmap uneditedImage() const;
  // The unedited full-resolution region of the last zoomed render (empty without one).
  img::Bitmap uneditedZoomedImage() const;
  // The zoom view's drawing of the full-resolution region `cropRect` (hi-res pixels from
  // the top left), on the render queue: the unedited region is kept for compare and the
  // processed one returned, fitted into the viewport (empty when it cannot be drawn).
  img::Bitmap renderZoomFrame(const img::Rect& cropRect);

  // Closing: the current look becomes the active preset, in ordinary units.
  void ConstructPreset();

  // FilmStripLink
  std::string lookupName() const override;
  const QELFilmCategoryContainer& qelFilmCategoryContainer() const override { return films_; }

  // LookTarget
  std::string currentDustTextureName() const override { return state_.dustTextureName; }
  void setDustTextureName(const std::string& name) override { state_.dustTextureName = name; }
  void chooseNewDustTexture() override;
  void dustTextureChanged() override { state_.dustTextureNameChanged = true; }
  void selectNoFilm(bool showFilterName) override;
  void selectFilm(const QELFilm& film, std::int32_t filterCategory, bool showFilterName) override;
  void rerender() override;
  void refreshToolStrip() override;

 private:
  void choose(const FilmChoice& film, std::int32_t category, bool showFilterName);
  bool fail(OpenFailure failure, const std::string& error);
  bool loadPhotoFile(const std::filesystem::path& file, const OpeningOptions& options);
  bool loadRawFile(const std::filesystem::path& file, const OpeningOptions& options);
  bool loadLibraryPhoto(const EditorSource& source);
  bool openVideo(const EditorSource& source);
  // What a render request knows of the zoom when it is made.
  struct ZoomRequest {
    bool enabled = false;
    img::Rect cropRect;
  };
  void renderOne(RenderKind kind, std::uint64_t request, const ZoomRequest& zoom, const std::function<void()>& followUp);

  PipelineStateManager& state_;
  PresetManager& presets_;
  EditManager* edits_;
  Listener* listener_ = nullptr;
  QELFilmCategoryContainer films_;
  std::optional<QELEditCategoryContainer> editContainer_;
  FilmChoice chosen_{kDefaultLookupName, kNoFilmDisplayName};
  std::shared_ptr<CropToolLink> crop_;
  OpenFailure failure_ = OpenFailure::None;
  std::string error_;

  std::unique_ptr<img::DecodingImage> decoding_;
  std::future<void> viewportCopy_;

  mutable std::mutex zoomedMutex_;  // unprocessedImageZoomed: written by renders, read by compare
  std::mutex sinkMutex_;
  FrameSink sink_;
  std::atomic<std::uint64_t> requests_{0};
  std::atomic<int> waiting_{0}, mostWaiting_{0};
};

}  // namespace orvane
