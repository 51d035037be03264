/*
 * Presents four fetch results, laid end to end, as one list of albums, so a cell's index depends
 * on the lengths of the results before its own. The constructor fetches everything once and starts
 * both copies from it: one feeds the grid, the other is what changes are compared with.
 * prepareChange moves its own copy forward and returns the new results with the stale cover keys
 * and the cells to reload; the grid sees none of it until apply. Updates must be applied in the
 * order they were made, since each replaces the smart album results outright.
 */
#include "picker/AlbumList.h"

#include <algorithm>

namespace orvane {
namespace {

// Every album fetch: by title, hidden assets left out.
photos::FetchOptions collectionOptions() {
  photos::FetchOptions options;
  options.sortDescriptors = {{"localizedTitle", true}};
  options.includeHiddenAssets = false;
  return options;
}

// When this many assets change at once, the favourites are counted again whatever they were.
constexpr std::size_t kManyChanges = 50;

}  // namespace

// The library is fetched from at once, so it must not be null.
AlbumList::AlbumList(std::shared_ptr<photos::Library> library) : library_(std::move(library)) {
  shown_ = fetchAll();
  observed_ = shown_;
}

photos::FetchResult<photos::AssetCollection> AlbumList::fetchSmartAlbum(int subtype) const {
  return library_->fetchAssetCollections(photos::CollectionType::SmartAlbum, subtype, collectionOptions());
}

// Counts images only, so a favourite video is not part of the number. No favourites album at all
// gives 0.
std::size_t AlbumList::countFavoritePhotos(const photos::FetchResult<photos::AssetCollection>& favorites) const {
  if (favorites.empty()) return 0;
  photos::FetchOptions photosOnly;
  photosOnly.predicate = photos::AssetPredicate{{photos::MediaType::Image}, {}, {}, false};
  return library_->fetchAssetsInCollection(favorites[0], photosOnly).count();
}

AlbumList::Fetches AlbumList::fetchAll() const {
  Fetches f;
  // No cell shows this result; it is there so that prepareChange can detect changes to assets.
  f.allPhotos = library_->fetchAssets();
  f.cameraRoll = fetchSmartAlbum(photos::SmartAlbumUserLibrary);
  f.favorites = fetchSmartAlbum(photos::SmartAlbumFavorites);
  f.videos = fetchSmartAlbum(photos::SmartAlbumVideos);
  f.favoritesCount = countFavoritePhotos(f.favorites);
  f.userCollections =
      library_->fetchAssetCollections(photos::CollectionType::Album, photos::AlbumRegular, collectionOptions());
  return f;
}

// Gives 0 until the ready flag is set; album() does not look at the flag.
std::size_t AlbumList::count() const {
  if (!readyToFetchThumbnails_) return 0;
  return shown_.cameraRoll.count() + shown_.favorites.count() + shown_.videos.count() + shown_.userCollections.count();
}

// Walks the results in the order count() adds them, taking off each length passed. With 1, 1, 1
// and 4 albums, item 5 becomes 4, 3, then 2: the third user album. The reload indexes in
// prepareChange rely on this same order.
const photos::AssetCollection& AlbumList::album(std::size_t item) const {
  for (const auto* result : {&shown_.cameraRoll, &shown_.favorites, &shown_.videos, &shown_.userCollections}) {
    if (item < result->count()) return (*result)[item];
    item -= result->count();
  }
  throw std::out_of_range("no album at this index");
}

photos::FetchResult<photos::Asset> AlbumList::assets(const photos::AssetCollection& album) const {
  return library_->fetchAssetsInCollection(album);
}

std::optional<photos::Asset> AlbumList::coverAsset(const photos::AssetCollection& album) const {
  const auto result = assets(album);
  // Returned as a copy, because the pointer belongs to the local fetch result.
  if (const photos::Asset* last = result.lastObject()) return *last;
  return std::nullopt;
}

// Handles two separate kinds of change: one in the user albums reloads the whole section, one in
// the assets reloads single smart album cells. Returns nullopt when the change concerns neither.
std::optional<AlbumList::Update> AlbumList::prepareChange(const photos::ChangeInstance& change) {
  Update update;
  bool changed = false;
  if (const auto albums = change.changeDetails(observed_.userCollections)) {
    for (const auto* objects : {&albums->removedObjects, &albums->changedObjects})
      for (const photos::AssetCollection& album : *objects) update.droppedCovers.push_back(coverKey(album));
    observed_.userCollections = albums->fetchResultAfterChanges;
    update.userCollections = observed_.userCollections;
    update.reloadAll = true;
    changed = true;
  }
  if (const auto all = change.changeDetails(observed_.allPhotos)) {
    observed_.allPhotos = all->fetchResultAfterChanges;
    // Removed assets are gathered too, so deleting a video or a favourite also passes the tests
    // below.
    std::vector<photos::Asset> touched = all->insertedObjects;
    touched.insert(touched.end(), all->removedObjects.begin(), all->removedObjects.end());
    touched.insert(touched.end(), all->changedObjects.begin(), all->changedObjects.end());
    const auto any = [&](auto predicate) { return std::any_of(touched.begin(), touched.end(), predicate); };

    // The user library.
    for (const auto& album : observed_.cameraRoll) update.droppedCovers.push_back(coverKey(album));
    observed_.cameraRoll = fetchSmartAlbum(photos::SmartAlbumUserLibrary);
    if (!all->insertedObjects.empty() || !all->removedObjects.empty()) update.reloadItems.push_back(0);

    // The favourites: counted again, and reloaded when their photos changed.
    for (const auto& album : observed_.favorites) update.droppedCovers.push_back(coverKey(album));
    observed_.favorites = fetchSmartAlbum(photos::SmartAlbumFavorites);
    // The old count is kept because a photo that has just lost its mark no longer reads as
    // favourite. A count going from 12 to 11 is then what reveals the change.
    const std::size_t before = observed_.favoritesCount;
    observed_.favoritesCount = countFavoritePhotos(observed_.favorites);
    if (any([](const photos::Asset& a) { return a.favorite; }) || touched.size() > kManyChanges ||
        observed_.favoritesCount != before)
      update.reloadItems.push_back(observed_.cameraRoll.count());

    // The videos.
    for (const auto& album : observed_.videos) update.droppedCovers.push_back(coverKey(album));
    if (any([](const photos::Asset& a) { return a.mediaType == photos::MediaType::Video; })) {
      observed_.videos = fetchSmartAlbum(photos::SmartAlbumVideos);
      // The videos follow the user library and favourites, so with one album in each of those the
      // index is 2. Both counts come from the results refetched above.
      update.reloadItems.push_back(observed_.cameraRoll.count() + observed_.favorites.count());
    }
    changed = true;
  }
  if (!changed) return std::nullopt;
  // Filled in even when only user albums changed, because apply assigns these fields
  // unconditionally and empty defaults would remove the smart albums from the grid.
  update.cameraRoll = observed_.cameraRoll;
  update.favorites = observed_.favorites;
  update.videos = observed_.videos;
  update.favoritesCount = observed_.favoritesCount;
  return update;
}

void AlbumList::apply(const Update& update) {
  // Set only when the user albums changed; otherwise the shown ones stay.
  if (update.userCollections) shown_.userCollections = *update.userCollections;
  shown_.cameraRoll = update.cameraRoll;
  shown_.favorites = update.favorites;
  shown_.videos = update.videos;
  shown_.favoritesCount = update.favoritesCount;
}

}  // namespace orvane
