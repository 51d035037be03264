/*
 * Turns the edited photo into a library asset, a share file or both. DoExport prepares metadata
 * and the temporary directory, then picks a mode; modes 2 and 4 render and call it again in mode
 * 1. A save goes through saveToLibrary to a new asset or an update of the opened one, then through
 * IsInsta and placeInAlbum to finish. The library steps hand over through completion callbacks
 * that hold the session by reference, so the session has to stay alive while savesInFlight is
 * above 0.
 */
#include "output/PhotoExport.h"

#include <atomic>

#include "output/ExportHooks.h"
#include "output/ExportMetadata.h"
#include "output/KeyedArchive.h"
#include "output/ShareServices.h"
#include "pipeline/FilterChain.h"
#include "pipeline/PipelineStateManager.h"
#include "platform/desktop/UrlHandlers.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/ContentEditing.h"

namespace orvane {
namespace {

constexpr const char* kAlbumTitle = "Orvane";

// Runs `done` when the last of the changes it was handed has completed.
class Join {
 public:
  explicit Join(std::function<void()> done) : done_(std::move(done)) {}
  void begin() { ++outstanding_; }
  void end() {
    // Decrement and test are one atomic step, so a single caller sees 0 even when changes complete
    // on different threads. With one change the count goes 1, 2, 1, 0, and `done` runs at the last
    // step, whichever side gets there last.
    if (--outstanding_ == 0 && done_) done_();
  }

 private:
  std::atomic<int> outstanding_{1};  // the caller's own share, ended when it has started everything
  std::function<void()> done_;
};

img::Image renderFullResolution(PipelineStateManager& state) {
  return HelperManager::processCoreImageFiltersInnerFunction(false, state, {}, false);
}

void finish(PhotoExportSession& session, bool saved, const std::string& localIdentifier) {
  // Counted down first: whoever hears of the end sees no save in flight. The session's
  // owner may let it go as soon as the count is down, so the report is taken first.
  const auto report = session.saved;
  --*session.savesInFlight;
  if (report) report(saved, localIdentifier);
}

// Reports success even when the asset can't be looked up: by now the library has accepted the
// photo, and only the album placement is skipped. The outcome of the album changes doesn't alter
// the report either.
void placeInAlbum(PhotoExportSession& session, const std::string& localIdentifier) {
  const auto asset = session.library->asset(localIdentifier);
  if (!asset) {
    finish(session, true, localIdentifier);
    return;
  }
  HelperManager::HandleAlbumCreationForAsset(*session.library, *asset,
                                             [&session, localIdentifier] { finish(session, true, localIdentifier); });
}

void createNewAsset(PhotoExportSession& session, const std::filesystem::path& url, const std::string& name, bool isInsta) {
  // The identifier is known only inside the change block but needed in the completion, so both
  // blocks share this string.
  auto placeholder = std::make_shared<std::string>();
  PendingImports::add(url);
  session.library->performChanges(
      [url, name, placeholder](photos::ChangeRequest& request) { *placeholder = request.createAssetFromImage(url, name); },
      [&session, url, placeholder, isInsta](bool success, const std::string& error) {
        // Removed before the result is looked at, so that a failed import doesn't stay listed as
        // pending.
        PendingImports::remove(url);
        if (!success) {
          diag::log("The photo could not be added to the library: " + error);
          finish(session, false, {});
          return;
        }
        IsInsta(session, isInsta, *placeholder);
        placeInAlbum(session, *placeholder);
      });
}

// Replaces the content of the opened asset in three steps: ask for its editing input, copy the
// exported file to the output's location, then commit the output as a library change. Each way out
// must reach finish exactly once, or savesInFlight stays raised or drops too far.
void updateOriginalAsset(PhotoExportSession& session, const std::filesystem::path& url, bool isInsta) {
  if (!session.pickerAsset) {
    diag::log("Failed to get content editing input: no asset was opened");
    finish(session, false, {});
    return;
  }
  const photos::Asset asset = *session.pickerAsset;
  PendingImports::add(url);
  session.library->requestContentEditingInput(asset, [&session, url, isInsta,
                                                       asset](std::optional<photos::ContentEditingInput> input) {
    // For exits while the file is still listed as pending. Failures after the copy call finish
    // directly, because the entry has been removed by then.
    const auto stop = [&session, url] {
      PendingImports::remove(url);
      finish(session, false, {});
    };
    if (!input) {
      diag::log("Failed to get content editing input: the asset " + asset.localIdentifier + " cannot be edited");
      return stop();
    }
    std::error_code ec;
    if (!std::filesystem::exists(url, ec)) {
      diag::log("hiResExportImageUrl is invalid or does not exist. " + url.string());
      return stop();
    }
    photos::ContentEditingOutput output(*input);
    // The error-code overload reports a failed copy through `ec` instead of throwing out of the
    // library's callback.
    std::filesystem::copy_file(url, output.renderedContentURL(), std::filesystem::copy_options::overwrite_existing, ec);
    PendingImports::remove(url);
    if (ec) {
      diag::log("Failed to copy item at URL " + url.string() + " to output URL " + output.renderedContentURL().string() +
                ", error: " + ec.message());
      return finish(session, false, {});
    }
    output.adjustmentData = photos::AdjustmentData{"Orvane", "1.0", keyedArchiveOfString("")};
    const std::string id = asset.localIdentifier;
    session.library->performChanges(
        [id, output](photos::ChangeRequest& request) { request.setContentEditingOutput(id, output); },
        [&session, id, isInsta](bool success, const std::string& error) {
          if (!success) {
            diag::log("Error applying content editing output: " + error);
            return finish(session, false, {});
          }
          IsInsta(session, isInsta, id);
          placeInAlbum(session, id);
        });
  });
}

void saveToLibrary(PhotoExportSession& session, const PropertiedImage& image, bool isInsta) {
  // Raised before the file is written and before either branch starts, so the decrement in finish
  // always has its match, even if a branch fails at once.
  ++*session.savesInFlight;
  const std::string name = HelperManager::GetUniqueFileName(session.state);
  const std::filesystem::path url = HelperManager::GetFullFilePath(name);
  HelperManager::SaveCIImageToDisk(image, url, session.state, &session.hooks);
  // Set before the library request, since the completion reaches sharedFileOfSavedAsset, which
  // reads it.
  session.lastSavedFile = url;
  if (session.state.replaceExistingAsset)
    updateOriginalAsset(session, url, isInsta);
  else
    createNewAsset(session, url, name, isInsta);
}

}  // namespace

void HelperManager::HandleAlbumCreationForAsset(photos::Library& library, const photos::Asset& asset,
                                                std::function<void()> done) {
  auto join = std::make_shared<Join>(std::move(done));
  const auto albums = library.fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny);
  std::optional<photos::AssetCollection> appAlbum;
  bool duplicates = false;
  for (const photos::AssetCollection& album : albums) {
    if (album.localizedTitle != kAlbumTitle) continue;
    if (!appAlbum) {
      // The first match in fetch order becomes the target. The scan stops at a second match, as
      // one is enough to require the clean-up pass below.
      appAlbum = album;
    } else {
      duplicates = true;
      break;
    }
  }
  // The completion of the first change starts a second one, so it holds the library alive until
  // then.
  std::shared_ptr<photos::Library> keep = library.shared_from_this();
  if (duplicates) {
    // Duplicates are emptied into the first album, not deleted.
    for (const photos::AssetCollection& album : albums) {
      if (album.localizedTitle != kAlbumTitle || album.localIdentifier == appAlbum->localIdentifier) continue;
      std::vector<std::string> members;
      for (const photos::Asset& a : library.fetchAssetsInCollection(album)) members.push_back(a.localIdentifier);
      if (members.empty()) continue;
      const std::string target = appAlbum->localIdentifier, from = album.localIdentifier;
      // One share covers both the add and the remove that follows it. It is given back after the
      // remove, or straight away when the add fails.
      join->begin();
      // Adding comes first and removal depends on its success, so a failed add leaves the photos
      // in the album they were in.
      library.performChanges([target, members](photos::ChangeRequest& r) { r.addAssets(target, members); },
                             [keep, join, from, members](bool success, const std::string&) {
                               if (!success) return join->end();
                               keep->performChanges([from, members](photos::ChangeRequest& r) { r.removeAssets(from, members); },
                                                    [join](bool, const std::string&) { join->end(); });
                             });
    }
  }
  const std::string id = asset.localIdentifier;
  join->begin();
  if (appAlbum) {
    const std::string target = appAlbum->localIdentifier;
    library.performChanges([target, id](photos::ChangeRequest& r) { r.addAssets(target, {id}); },
                           [join](bool, const std::string&) { join->end(); });
  } else {
    // Album and membership go into one change, using the identifier createAlbum returns within
    // that block.
    library.performChanges(
        [id](photos::ChangeRequest& r) {
          const std::string album = r.createAlbum(kAlbumTitle);
          r.addAssets(album, {id});
        },
        [join](bool, const std::string&) { join->end(); });
  }
  // Gives back the caller's share. Without that share, a change completing immediately could bring
  // the count to 0 and run `done` before the later ones had started.
  join->end();
}

std::string instagramLibraryLink(const std::string& localIdentifier) {
  return "instagram://library?LocalIdentifier=" + localIdentifier;
}

std::filesystem::path sharedFileOfSavedAsset(PhotoExportSession& session, const std::string& localIdentifier) {
  std::error_code ec;
  // A recorded path whose file has since been cleared fails this test and falls through to the
  // library. An empty path is returned when neither source has a file.
  if (!session.lastSavedFile.empty() && std::filesystem::is_regular_file(session.lastSavedFile, ec))
    return session.lastSavedFile;
  if (!session.library) return {};
  const auto asset = session.library->asset(localIdentifier);
  if (!asset) return {};
  const auto file = session.library->fileFor(*asset, photos::Version::Current);
  return file ? file->file : std::filesystem::path();
}

void IsInsta(PhotoExportSession& session, bool isInsta, const std::string& localID) {
  if (!isInsta) return;
  const std::string link = instagramLibraryLink(localID);
  // Looked up here rather than in the queued block, and only when there is a desktop to show the
  // file on.
  const std::filesystem::path file = session.share ? sharedFileOfSavedAsset(session, localID) : std::filesystem::path();
  dispatch::main().async([&session, link, file] {
    session.hooks.HideClockIndicatorAndShowSavedTick(true);
    ShareServices* share = session.share;
    // A desktop client of the network that took the link opens the asset itself; else
    // the saved file is shown in its folder beside the network's page in the browser.
    if (share ? share->canOpenURL(link) : desktop::canOpenURL(link)) {
      share ? share->openURL(link) : desktop::openURL(link);
      return;
    }
    const std::string page = instagramUploadPage();
    // The order matters: the page is opened only if there is a file to show, and the folder
    // appears only once the page has opened. If any part fails, the alert below is shown.
    if (share && !file.empty() && share->canOpenURL(page) && share->openURL(page)) {
      share->showInFolder(file);
      return;
    }
    session.state.feedbackMode = -1;
    session.hooks.showAlert("", "Instagram is not available. Please install it from App Store", "OK");
  });
}

std::optional<ExportResult> DoExport(PhotoExportSession& session, std::optional<img::Image> image, int exportMode,
                                     bool isInsta) {
  PipelineStateManager& state = session.state;
  HelperManager::ModifyMetadataDates(state, session.now());
  // Has to come before the modes write their files, or the clearing could take this export's own
  // file. Modes 2 and 4 pass here twice, the second time before their save.
  HelperManager::ClearTmpDirectory();
  if (state.metadata) {
    (*state.metadata)["{IPTC}"] = HelperManager::exportIptc(session.filmDisplayName);
    HelperManager::recordLensCorrections(*state.metadata, state);
  }
  // Built after the metadata entries above so that they travel with the image. Only mode 1 uses
  // it; modes 2 to 4 ignore `image` and render from the state.
  const PropertiedImage attached{image.value_or(img::Image()), state.metadata};

  switch (exportMode) {
    case 1:
      saveToLibrary(session, attached, isInsta);
      return std::nullopt;
    // One render serves both the save and the returned bitmap. The result says nothing about the
    // save's success, which is reported through session.saved.
    case 2: {
      const img::Image rendered = renderFullResolution(state);
      DoExport(session, rendered, 1, false);
      ExportResult result;
      if (rendered && state.context) result.uiImage = state.context->render(rendered, rendered.extent());
      return result;
    }
    // Writes a file without touching the library, so savesInFlight and lastSavedFile stay as they
    // were.
    case 3: {
      const std::filesystem::path url = HelperManager::GetFullFilePath("QelToSocial.png");
      HelperManager::SaveCIImageToDisk({renderFullResolution(state), std::nullopt}, url, state, &session.hooks);
      return ExportResult{std::nullopt, url};
    }
    case 4:
      // Passes true whatever `isInsta` was given, so this mode always ends in the Instagram
      // hand-off after a successful save.
      DoExport(session, renderFullResolution(state), 1, true);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void cameraRollButtonLogic(PhotoExportSession& session) {
  session.hooks.playExportStartAnimation([&session] {
    // Returns once the save has been started, so the tick requested next doesn't depend on its
    // outcome.
    DoExport(session, renderFullResolution(session.state), 1, false);
    session.hooks.HideClockIndicatorAndShowSavedTick(false);
  });
}

}  // namespace orvane
