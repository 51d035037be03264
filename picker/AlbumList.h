#pragma once
// The album grid's list: the user library, favourites and videos albums, then the user
// albums by title, each with its cover; and how a library change updates it.
//
// A change is worked out in two steps. `prepareChange` runs where the library reports
// changes (off the interface thread, as it refetches) against the results it saw last;
// `apply` then installs the outcome on the interface thread. Only `prepareChange` touches
// the observed results and only `apply` the shown ones, so neither waits on the other.
#include <memory>
#include <optional>
#include <vector>

#include "picker/PickerCache.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class AlbumList {
 public:
  using CoverKey = std::size_t;

  struct Update {
    bool reloadAll = false;                 // the section is reloaded
    std::vector<std::size_t> reloadItems;   // these cells are reloaded
    std::vector<CoverKey> droppedCovers;    // covers to take out of the cache
    std::optional<photos::FetchResult<photos::AssetCollection>> userCollections;
    photos::FetchResult<photos::AssetCollection> cameraRoll, favorites, videos;
    std::size_t favoritesCount = 0;
  };

  explicit AlbumList(std::shared_ptr<photos::Library> library);

  // While false the grid has no items; it turns true just after the first appearance.
  bool readyToFetchThumbnails() const { return readyToFetchThumbnails_; }
  void setReadyToFetchThumbnails(bool ready) { readyToFetchThumbnails_ = ready; }

  std::size_t count() const;
  const photos::AssetCollection& album(std::size_t item) const;
  std::size_t favoritesCount() const { return shown_.favoritesCount; }
  static CoverKey coverKey(const photos::AssetCollection& album) {
    return PickerCache<int>::albumKey(album.localIdentifier);
  }
  // The album's last asset, whose picture is its cover (nothing for an empty album).
  std::optional<photos::Asset> coverAsset(const photos::AssetCollection& album) const;
  photos::FetchResult<photos::Asset> assets(const photos::AssetCollection& album) const;

  std::optional<Update> prepareChange(const photos::ChangeInstance& change);
  void apply(const Update& update);

 private:
  struct Fetches {
    photos::FetchResult<photos::Asset> allPhotos;
    photos::FetchResult<photos::AssetCollection> cameraRoll, favorites, videos, userCollections;
    std::size_t favoritesCount = 0;
  };
  Fetches fetchAll() const;
  photos::FetchResult<photos::AssetCollection> fetchSmartAlbum(int subtype) const;
  std::size_t countFavoritePhotos(const photos::FetchResult<photos::AssetCollection>& favorites) const;

  std::shared_ptr<photos::Library> library_;
  bool readyToFetchThumbnails_ = false;
  Fetches shown_;     // the interface thread's
  Fetches observed_;  // the change reporter's
};

}  // namespace orvane
