#pragma once
// The asset grid's list: one album's photos and videos in the album's own order, and
// how a library change updates it. As with the album list, `prepareChange` runs where
// the library reports changes and `apply` on the interface thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/photos/PhotoLibrary.h"

namespace orvane {

class AssetList {
 public:
  struct Update {
    photos::FetchResult<photos::Asset> fetchResult;
    bool incremental = true;  // else everything is reloaded
    std::vector<std::size_t> removed, inserted, changed;
  };

  AssetList(std::shared_ptr<photos::Library> library, photos::AssetCollection album);

  const photos::AssetCollection& assetCollection() const { return album_; }
  std::size_t count() const { return fetchResult_.count(); }
  const photos::Asset& asset(std::size_t index) const { return fetchResult_[index]; }
  std::optional<std::size_t> indexOf(const std::string& localIdentifier) const;
  // Where the grid scrolls when it first appears: the last item centred, when there are
  // at least two.
  std::optional<std::size_t> initialScrollTarget() const;

  std::optional<Update> prepareChange(const photos::ChangeInstance& change);
  void apply(const Update& update) { fetchResult_ = update.fetchResult; }

 private:
  photos::AssetCollection album_;
  photos::FetchResult<photos::Asset> fetchResult_;  // shown
  photos::FetchResult<photos::Asset> observed_;     // the change reporter's
};

}  // namespace orvane
