/*
 * Saves a photo or movie with a look into the photo library by driving the editor's own export
 * flow from a terminal. The source is resolved first, and movies branch off to exportVideoAsset
 * before a photo is opened. For photos the order is open, metadata, export options, then
 * cameraRollButtonLogic. The flows answer through callbacks, which fulfil promises while this
 * thread keeps the main queue running.
 */
#include "apps/orvane-cli/ExportCommand.h"

#include <future>
#include <iostream>

#include "apps/orvane-cli/VideoCommand.h"
#include "output/ExportHooks.h"
#include "output/ExportMetadata.h"
#include "output/ExportOptions.h"
#include "output/PhotoExport.h"
#include "platform/dispatch/MainQueue.h"
#include "shell/AppPreferences.h"
#include "platform/photos/FileProbe.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane::cli {
namespace {

// The editor's side of an export, on a terminal.
class PrintingHooks final : public ExportHooks {
 public:
  // Both streams are held by reference and must outlive the hooks.
  PrintingHooks(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  // There is nothing to animate, but `then` must still be called, or whatever the flow placed in
  // it would not run.
  void playExportStartAnimation(std::function<void()> then) override { then(); }
  void HideClockIndicatorAndShowSavedTick(bool) override {}
  void TriggerImageProcessing() override {}
  void showNoInternetConnectionAlert() override { err_ << "orvane-cli: no working network connection\n"; }
  void showAlert(const std::string& title, const std::string& message, const std::string&) override {
    err_ << "orvane-cli: " << (title.empty() ? "" : title + " ") << message << "\n";
  }

 private:
  [[maybe_unused]] std::ostream& out_;
  std::ostream& err_;
};

// Codes are compared as text, so "95" passes and "095" does not.
const std::vector<std::string> kPhotoCodes = {"80", "95", "100", "200", "250"};

// Waits for `future` while running what the flows send to the main queue.
template <class T>
T waitPumping(std::future<T>& future) {
  // The zero wait only polls; the pause between polls is spent in pumpFor. Blocking in get()
  // instead would leave the main queue unserved, and a result that depends on work queued there
  // would never arrive.
  while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    dispatch::pumpableMain().pumpFor(std::chrono::milliseconds(20));
  // One more pass runs what was queued by the time the result came, while the caller's locals are
  // still alive.
  dispatch::pumpableMain().pump();
  return future.get();
}

}  // namespace

int exportPhoto(std::ostream& out, std::ostream& err, const ExportRequest& request) {
  // A wrong code is refused before the library is opened. An empty one passes and leaves the saved
  // choice in force.
  if (!request.format.empty() && std::find(kPhotoCodes.begin(), kPhotoCodes.end(), request.format) == kPhotoCodes.end()) {
    err << "orvane-cli: --format is one of 80, 95, 100 (JPEG), 200 (TIFF), 250 (PNG)\n";
    return 1;
  }
  std::string error;
  const auto library = photos::Library::open(
      request.library.empty() ? AppPreferences::photoLibraryRoot(prefs::PreferencesStore::standard(),
                                                                 photos::Library::defaultRoot())
                              : request.library,
      &error);
  if (!library) {
    err << "orvane-cli: " << error << "\n";
    return 1;
  }

  // The source: a library asset by its identifier, else a file.
  std::optional<photos::Asset> asset = library->asset(request.source);
  RenderRequest look = request.look;
  if (asset) {
    const auto file = library->fileFor(*asset, photos::Version::Current);
    if (!file) {
      err << "orvane-cli: the file of " << request.source << " cannot be found in the library\n";
      return 1;
    }
    // From here on the look carries the path of the asset's current file, which both the video and
    // the photo path open as their input.
    look.input = file->file;
    if (asset->mediaType == photos::MediaType::Video)
      return exportVideoAsset(out, err, library, *asset, {look, request.videoCode, request.cinematic}, request.update);
  } else if (std::filesystem::is_regular_file(request.source)) {
    // Updating replaces the content of an existing asset, and a plain file has none to replace.
    if (request.update) {
      err << "orvane-cli: --update needs an asset of the library, not a file\n";
      return 1;
    }
    look.input = request.source;
    // A movie file (by its content, as the library tells them) is saved as a new video.
    if (const auto probed = photos::probeFile(look.input, nullptr); probed && probed->mediaType == photos::MediaType::Video)
      return exportVideoAsset(out, err, library, std::nullopt, {look, request.videoCode, request.cinematic}, false);
  } else {
    err << "orvane-cli: " << request.source << " is neither an asset of the library nor a file\n";
    return 1;
  }

  OpenedPhoto photo;
  // open() has already written the reason, so its status is simply passed on.
  if (const int status = photo.open(err, look)) return status;
  PipelineStateManager& state = photo.state;
  PrintingHooks hooks(out, err);

  // The properties as the editor captures them when it opens an asset.
  if (asset) {
    // The callback refers to `captured`, a local of this block, so the wait must finish before the
    // block ends.
    std::promise<void> captured;
    auto done = captured.get_future();
    HelperManager::ExtractMetadata(*library, *asset, state, hooks, [&captured] { captured.set_value(); });
    waitPumping(done);
  } else if (state.metadata) {
    // A file has no asset to capture properties from, so those read on opening are cleaned
    // instead.
    state.metadata = HelperManager::cleanedMetadata(*state.metadata);
  }

  // Defaults go in first and the request's format over them; in the other order the defaults could
  // undo a requested "200".
  HelperManager::InitDefaultExportOptions(state);
  if (!request.format.empty()) state.photoExportOption = request.format;
  state.replaceExistingAsset = request.update;

  std::promise<std::pair<bool, std::string>> result;
  auto saved = result.get_future();
  // The session works on `state` and `hooks`, and its callback on `result`, all locals here. The
  // wait below keeps them alive until the callback has delivered the outcome and the asset's
  // identifier.
  PhotoExportSession session{state, library, asset, photo.filmDisplayName, hooks,
                             [&result](bool ok, const std::string& id) { result.set_value({ok, id}); }};
  cameraRollButtonLogic(session);
  const auto [ok, id] = waitPumping(saved);
  if (!ok) {
    err << "orvane-cli: the photo could not be saved into the library\n";
    return 1;
  }
  out << id << "\n";
  return 0;
}

}  // namespace orvane::cli
