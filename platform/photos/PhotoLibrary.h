#pragma once
// The photo library: an index in SQLite (library.sqlite, WAL mode) beside the media files
// (originals/, renders/), in $XDG_DATA_HOME/orvane/PhotoLibrary unless a test names
// another folder.
//
// Safety of the user's photos: originals are copied in and never changed; files enter
// the library (written and synced) before the transaction that indexes them commits, and
// are removed again when it does not. A process that dies in between leaves only files
// that nothing indexes, which the next opening of the library removes (when no other
// process has it open). Nothing outside the library's folder is ever modified.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/SerialQueue.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/ContentEditing.h"
#include "platform/photos/FetchResult.h"
#include "platform/photos/Types.h"

namespace photos {

namespace db {
class Connection;
}

class Library;

// What one committed change block touched; observers ask it about their fetch results.
class ChangeInstance {
 public:
  ChangeInstance(std::set<std::string> touchedAssets, std::set<std::string> touchedAlbums)
      : touchedAssets_(std::move(touchedAssets)), touchedAlbums_(std::move(touchedAlbums)) {}

  // Nothing when the result is unaffected.
  std::optional<ChangeDetails<Asset>> changeDetails(const FetchResult<Asset>& result) const {
    return diffFetchResults(result, result.refetched(), touchedAssets_);
  }
  std::optional<ChangeDetails<AssetCollection>> changeDetails(const FetchResult<AssetCollection>& result) const {
    return diffFetchResults(result, result.refetched(), touchedAlbums_);
  }
  const std::set<std::string>& touchedAssets() const { return touchedAssets_; }
  const std::set<std::string>& touchedAlbums() const { return touchedAlbums_; }

 private:
  std::set<std::string> touchedAssets_, touchedAlbums_;
};

class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  // Called on the library's observer queue after every committed change.
  virtual void photoLibraryDidChange(const ChangeInstance& change) = 0;
};

enum class Version { Current, Original };

// A file of the library with the type identifier of its content.
struct LibraryFile {
  std::filesystem::path file;
  std::string uniformTypeIdentifier;
};

class Library : public std::enable_shared_from_this<Library> {
 public:
  static std::filesystem::path defaultRoot();  // $XDG_DATA_HOME/orvane/PhotoLibrary

  // Authorised when the folder can be opened for reading and writing (or made), denied
  // when it exists but is not accessible. The request answers on another thread.
  static AuthorizationStatus authorizationStatus(const std::filesystem::path& root = defaultRoot());
  static void requestAuthorization(std::function<void(AuthorizationStatus)> handler,
                                   const std::filesystem::path& root = defaultRoot());

  // Opens or creates the library. Nothing (and `error`) when the folder or the index
  // cannot be opened.
  static std::shared_ptr<Library> open(const std::filesystem::path& root = defaultRoot(), std::string* error = nullptr);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Fetches. Without sort descriptors: the library and smart albums by creation date,
  // a user album in its own order, identifiers in the order given.
  FetchResult<Asset> fetchAssets(const FetchOptions& options = {});
  FetchResult<Asset> fetchAssetsInCollection(const AssetCollection& collection, const FetchOptions& options = {});
  FetchResult<Asset> fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& ids,
                                                     const FetchOptions& options = {});
  FetchResult<AssetCollection> fetchAssetCollections(CollectionType type, int subtype,
                                                     const FetchOptions& options = {});
  FetchResult<AssetCollection> fetchAssetCollectionsWithLocalIdentifiers(const std::vector<std::string>& ids);
  std::optional<Asset> asset(const std::string& localIdentifier);
  std::vector<AssetResource> resources(const Asset& asset);

  // The file holding a version of an asset: the current version is the latest rendering
  // when the asset was edited, else the original's primary resource.
  std::optional<LibraryFile> fileFor(const Asset& asset, Version version);
  std::optional<LibraryFile> resourceFile(const Asset& asset, std::size_t index);
  std::optional<AdjustmentData> adjustmentData(const Asset& asset);

  std::optional<ContentEditingInput> contentEditingInput(const Asset& asset, std::string* error = nullptr);
  void requestContentEditingInput(const Asset& asset, std::function<void(std::optional<ContentEditingInput>)> handler);

  // Runs the change block, then carries out what it asked, on the library's change
  // queue; `completion` (success, error text) runs there too.
  void performChanges(std::function<void(ChangeRequest&)> changes,
                      std::function<void(bool, const std::string&)> completion);
  // The same, on the caller's thread.
  bool performChangesAndWait(const std::function<void(ChangeRequest&)>& changes, std::string* error = nullptr);

  // Observers are held weakly; one that is gone is skipped.
  void registerChangeObserver(const std::shared_ptr<ChangeObserver>& observer);
  void unregisterChangeObserver(const ChangeObserver* observer);
  // Changes committed through another Library object or by another process reach this
  // one's observers only when it looks: this tells them, with nothing marked as touched
  // (they compare their fetch results), when the index changed since the last look.
  // One cheap query; true when there was something to tell.
  bool checkForOutsideChanges();

  // Assets whose primary original has this content (import's duplicate check).
  std::optional<std::string> assetWithContentHash(const std::string& hash);

  // Runs `work` on the library's background queue (image requests, authorisation).
  void async(dispatch::Block work) { requestQueue_.async(std::move(work)); }

 private:
  explicit Library(std::filesystem::path root);
  void openIndex();
  void recoverIfAlone();
  std::vector<Asset> runAssetFetch(const std::optional<AssetCollection>& collection,
                                   const std::optional<std::vector<std::string>>& ids, const FetchOptions& options);
  std::vector<AssetCollection> runCollectionFetch(CollectionType type, int subtype, const FetchOptions& options,
                                                  const std::optional<std::vector<std::string>>& ids);
  void apply(const ChangeRequest& request);
  void notify(std::set<std::string> touchedAssets, std::set<std::string> touchedAlbums);
  std::int64_t dataVersion();  // the reading connection's; readMutex_ held

  std::filesystem::path root_;
  int lockFd_ = -1;
  std::mutex writeMutex_, readMutex_, observersMutex_;
  std::unique_ptr<db::Connection> writer_, reader_;
  std::vector<std::weak_ptr<ChangeObserver>> observers_;
  std::int64_t seenDataVersion_ = 0;  // readMutex_
  dispatch::SerialQueue changeQueue_{"photos.changes"};
  dispatch::SerialQueue observerQueue_{"photos.observers"};
  dispatch::SerialQueue requestQueue_{"photos.requests"};
};

}  // namespace photos
