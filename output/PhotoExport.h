#pragma once
// Saving the edited photo: the export preamble (dates, the temporary directory, the IPTC
// entries), the four export modes, the library save as a new asset or as new content of
// the original, the application's album, and the hand-off to Instagram.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "output/ExportFiles.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class ExportHooks;
class PipelineStateManager;
class ShareServices;

// What an export works with: the editor's session.
struct PhotoExportSession {
  PipelineStateManager& state;
  std::shared_ptr<photos::Library> library;
  std::optional<photos::Asset> pickerAsset;  // the asset the editor opened
  std::string filmDisplayName;               // the film strip's lookupDisplayName; "None" or empty: none
  ExportHooks& hooks;
  // Runs once the library save of a mode-1 export has finished (after the album
  // placement): whether the asset was saved, and its local identifier.
  std::function<void(bool saved, const std::string& localIdentifier)> saved;
  // The time an export stamps as the file's modification date.
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  // The desktop the share flows hand their files to; without one the Instagram hand-off
  // only opens a registered handler of its link.
  ShareServices* share = nullptr;
  // Library saves started and not yet finished. Each is counted down just before a copy
  // of `saved` is called, so the session may be destroyed once this is 0.
  std::shared_ptr<std::atomic<int>> savesInFlight = std::make_shared<std::atomic<int>>(0);
  // The file of the last library save, in the temporary directory until the next export.
  std::filesystem::path lastSavedFile{};
};

// The dictionary of modes 2 and 3.
struct ExportResult {
  std::optional<img::Bitmap> uiImage;               // "uiImage"
  std::optional<std::filesystem::path> instagramURL;  // "instagramURL"
};

namespace HelperManager {
// Puts the asset into the album "Orvane" (made when missing; further albums of that title
// are emptied into the first). `done` runs when every change has completed.
void HandleAlbumCreationForAsset(photos::Library& library, const photos::Asset& asset, std::function<void()> done = {});
}  // namespace HelperManager

// The editor operations.
std::optional<ExportResult> DoExport(PhotoExportSession& session, std::optional<img::Image> image, int exportMode,
                                     bool isInsta);
void IsInsta(PhotoExportSession& session, bool isInsta, const std::string& localID);
// "NEW" and "UPDATE ORIGINAL": the full-resolution render, saved in mode 1.
void cameraRollButtonLogic(PhotoExportSession& session);

// The Instagram library deep link for an asset.
std::string instagramLibraryLink(const std::string& localIdentifier);
// The file a share hands on for a saved asset: the export's own file while the
// temporary directory still holds it, else the asset's file in the library.
std::filesystem::path sharedFileOfSavedAsset(PhotoExportSession& session, const std::string& localIdentifier);

}  // namespace orvane
