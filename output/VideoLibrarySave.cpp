/*
 * Writes a finished movie into the photo library through change requests, each an edit block plus
 * a completion that receives success and an error text. Both album functions look the album up by
 * title; when it is missing they create it and then call themselves again, so that the next pass
 * finds it and adds the asset. Replacing an asset's content copies the movie to the place the
 * library names, commits the edit and then goes on to the album step. Completions that call the
 * library again hold a shared pointer to it, as the function that started them may have returned
 * by then.
 */
#include "output/VideoLibrarySave.h"

#include "output/KeyedArchive.h"
#include "platform/diag/Log.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/ContentEditing.h"

namespace orvane::HelperManager {
namespace {

// The loop returns on its first pass, so among albums sharing a title the first one fetched wins.
// nullopt tells the callers to create the album.
std::optional<photos::AssetCollection> firstAlbumTitled(photos::Library& library, const std::string& title) {
  photos::FetchOptions options;
  options.titleEquals = title;
  for (const photos::AssetCollection& album :
       library.fetchAssetCollections(photos::CollectionType::Album, photos::CollectionSubtypeAny, options))
    return album;
  return std::nullopt;
}

}  // namespace

// Runs three steps in a row, each started from the completion of the one before: get the editing
// input, commit the new content, add the asset to the "Orvane" album. Only the first two can
// report false.
void saveVideoToAsset(photos::Library& library, const std::filesystem::path& movie, const photos::Asset& pickerAsset,
                      std::function<void(bool)> completion) {
  // The library must already be owned by a shared_ptr, or shared_from_this throws.
  std::shared_ptr<photos::Library> keep = library.shared_from_this();
  library.requestContentEditingInput(pickerAsset, [keep, movie, pickerAsset, completion](std::optional<photos::ContentEditingInput> input) {
    if (!input) {
      diag::log("Failed to get content editing input for " + pickerAsset.localIdentifier);
      return completion(false);
    }
    photos::ContentEditingOutput output(*input);
    std::error_code ignored;  // a missing copy makes the change below fail
    // The exported movie stays where it is; overwrite_existing replaces a file already at the
    // rendered URL instead of reporting an error.
    std::filesystem::copy_file(movie, output.renderedContentURL(), std::filesystem::copy_options::overwrite_existing, ignored);
    output.adjustmentData = photos::AdjustmentData{"Orvane", "1.0", keyedArchiveOfNumber(2.0)};
    const std::string id = pickerAsset.localIdentifier;
    // The block captures a copy of `output`, so the adjustment data has to be set before this
    // point.
    keep->performChanges([id, output](photos::ChangeRequest& r) { r.setContentEditingOutput(id, output); },
                         [keep, id, completion](bool success, const std::string& error) {
                           if (!success) {
                             diag::log("Error updating the video: " + error);
                             return completion(false);
                           }
                           const auto asset = keep->asset(id);
                           // The edit is already committed here, so an asset that can't be looked
                           // up again still counts as success.
                           if (!asset) return completion(true);
                           // AddVideoToAlbum calls its callback without a result, so a failed
                           // album step reaches the log but not the caller.
                           AddVideoToAlbum(*keep, *asset, "Orvane", [completion] { completion(true); });
                         });
  });
}

void saveVideoToAlbum(photos::Library& library, const std::filesystem::path& movie, const std::string& albumName,
                      std::function<void(bool, const std::string&, const std::filesystem::path&, const std::string&)> completion) {
  // Turned down before the library is touched; completion runs before this function returns.
  if (movie.empty() || !movie.is_absolute()) {
    diag::log("URL must be a file URL.");
    return completion(false, {}, {}, "URL must be a file URL.");
  }
  std::shared_ptr<photos::Library> keep = library.shared_from_this();
  const auto album = firstAlbumTitled(library, albumName);
  if (album) {
    // The new asset's identifier becomes known inside the change block but is reported from the
    // completion. The shared string carries it from one to the other and outlives this call.
    auto placeholder = std::make_shared<std::string>();
    const std::string albumId = album->localIdentifier, title = album->localizedTitle;
    library.performChanges(
        [movie, albumId, placeholder](photos::ChangeRequest& r) {
          *placeholder = r.createAssetFromVideo(movie);
          r.addAssets(albumId, {*placeholder});
        },
        [placeholder, movie, title, completion](bool success, const std::string& error) {
          if (!success) {
            diag::log("Error saving video to album: " + error);
            return completion(false, {}, {}, error);
          }
          diag::log("Video saved to album: " + title);
          completion(true, *placeholder, movie, {});
        });
    return;
  }
  library.performChanges([albumName](photos::ChangeRequest& r) { r.createAlbum(albumName); },
                         [keep, movie, albumName, completion](bool success, const std::string& error) {
                           if (!success) {
                             diag::log("Error creating album: " + error);
                             return completion(false, {}, {}, error);
                           }
                           // Completion is handed on, not called, so the caller hears nothing of
                           // the album's creation, only the outcome of the save that follows.
                           saveVideoToAlbum(*keep, movie, albumName, completion);
                         });
}

// `done` runs after success and failure alike, with errors going to the log only. It may be empty,
// hence the test before each call.
void AddVideoToAlbum(photos::Library& library, const photos::Asset& asset, const std::string& albumName,
                     std::function<void()> done) {
  std::shared_ptr<photos::Library> keep = library.shared_from_this();
  const auto album = firstAlbumTitled(library, albumName);
  const std::string id = asset.localIdentifier;
  if (album) {
    const std::string albumId = album->localIdentifier, title = album->localizedTitle;
    library.performChanges([albumId, id](photos::ChangeRequest& r) { r.addAssets(albumId, {id}); },
                           [title, done](bool success, const std::string& error) {
                             diag::log(success ? "Asset added to album: " + title : "Error adding asset to album: " + error);
                             if (done) done();
                           });
    return;
  }
  library.performChanges([albumName](photos::ChangeRequest& r) { r.createAlbum(albumName); },
                         [keep, asset, albumName, done](bool success, const std::string& error) {
                           if (!success) {
                             diag::log("Error creating album: " + error);
                             if (done) done();
                             return;
                           }
                           // The asset and album name were captured by value, because the caller's
                           // references may be gone when this runs.
                           AddVideoToAlbum(*keep, asset, albumName, done);
                         });
}

}  // namespace orvane::HelperManager
