/*
 * Holds one album's assets twice: the result the grid reads, and the one changes are compared
 * with. prepareChange moves the second forward and returns an Update, which reaches the first
 * through apply.
 */
#include "picker/AssetList.h"

namespace orvane {

// The fetch reads album_, so album_ must stay declared before fetchResult_.
AssetList::AssetList(std::shared_ptr<photos::Library> library, photos::AssetCollection album)
    : album_(std::move(album)), fetchResult_(library->fetchAssetsInCollection(album_)), observed_(fetchResult_) {}

std::optional<std::size_t> AssetList::indexOf(const std::string& localIdentifier) const {
  for (std::size_t i = 0; i < fetchResult_.count(); ++i)
    if (fetchResult_[i].localIdentifier == localIdentifier) return i;
  return std::nullopt;
}

std::optional<std::size_t> AssetList::initialScrollTarget() const {
  if (count() < 2) return std::nullopt;
  return count() - 1;
}

std::optional<AssetList::Update> AssetList::prepareChange(const photos::ChangeInstance& change) {
  const auto details = change.changeDetails(observed_);
  if (!details) return std::nullopt;
  observed_ = details->fetchResultAfterChanges;
  // Update has no field for moves, so a change with moves is marked for a full reload.
  Update update{observed_, details->hasIncrementalChanges() && !details->hasMoves, details->removedIndexes,
                details->insertedIndexes, details->changedIndexes};
  return update;
}

}  // namespace orvane
