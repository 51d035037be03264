/*
 * Turns calls made in a change block into a list of operations, and builds and takes apart the
 * identifiers that name assets and albums. Creating calls make the UUID immediately and return the
 * identifier built from it, so later calls in the block can refer to it. Files and identifiers are
 * not checked here; problems surface when the list is applied, in the order of the calls.
 */
#include "platform/photos/ChangeRequest.h"

#include "platform/foundation/Uuid.h"

namespace photos {
namespace {

constexpr std::string_view kAssetSuffix = "/L0/001";
constexpr std::string_view kAlbumSuffix = "/L0/040";

// 36 is the length of a UUID in text form, so with a 7-character suffix the whole must have 43.
// The size is tested first because compare throws when the string is shorter than 36. An album
// identifier given as an asset fails on the suffix and yields an empty string.
std::string uuidOf(const std::string& id, std::string_view suffix) {
  if (id.size() != 36 + suffix.size() || id.compare(36, std::string::npos, suffix) != 0) return {};
  return id.substr(0, 36);
}

}  // namespace

std::string assetIdentifier(const std::string& uuid) { return uuid + std::string(kAssetSuffix); }
std::string albumIdentifier(const std::string& uuid) { return uuid + std::string(kAlbumSuffix); }
std::string uuidOfAsset(const std::string& localIdentifier) { return uuidOf(localIdentifier, kAssetSuffix); }
std::string uuidOfAlbum(const std::string& localIdentifier) { return uuidOf(localIdentifier, kAlbumSuffix); }

// Picks a new file name in the staging directory for each output, so two outputs for one asset do
// not collide. This only chooses the path; the file has to be there by the time the change is
// applied.
ContentEditingOutput::ContentEditingOutput(const ContentEditingInput& input)
    : assetLocalIdentifier_(input.assetLocalIdentifier),
      renderedContentURL_(input.stagingDirectory /
                          (foundation::makeUuid() + (input.mediaType == MediaType::Video ? ".mov" : ".jpg"))) {}

std::string ChangeRequest::createAssetFromImage(const std::filesystem::path& file, const std::string& originalFilename) {
  // The missing probe and empty hash leave that work to placeResources.
  return createAsset({NewResource{ResourceType::Photo, file, originalFilename, std::nullopt, {}}});
}

std::string ChangeRequest::createAssetFromVideo(const std::filesystem::path& file) {
  return createAsset({NewResource{ResourceType::Video, file, {}, std::nullopt, {}}});
}

std::string ChangeRequest::createAsset(std::vector<NewResource> resources, std::optional<Date> creationDate) {
  CreateAsset create{foundation::makeUuid(), std::move(resources), creationDate};
  // Taken before the move below, which may empty the UUID.
  const std::string id = assetIdentifier(create.uuid);
  operations_.emplace_back(std::move(create));
  return id;
}

std::string ChangeRequest::createAlbum(const std::string& title) {
  CreateAlbum create{foundation::makeUuid(), title};
  const std::string id = albumIdentifier(create.uuid);
  operations_.emplace_back(std::move(create));
  return id;
}

void ChangeRequest::setContentEditingOutput(const std::string& assetLocalIdentifier, const ContentEditingOutput& output) {
  // Copies the path and adjustment data as they are now, so set the adjustment data on the output
  // before this call.
  operations_.emplace_back(EditContent{assetLocalIdentifier, output.renderedContentURL(), output.adjustmentData});
}

void ChangeRequest::setFavorite(const std::string& assetLocalIdentifier, bool favorite) {
  operations_.emplace_back(SetFlag{SetFlag::Flag::Favorite, assetLocalIdentifier, favorite});
}

void ChangeRequest::setHidden(const std::string& assetLocalIdentifier, bool hidden) {
  operations_.emplace_back(SetFlag{SetFlag::Flag::Hidden, assetLocalIdentifier, hidden});
}

void ChangeRequest::addAssets(const std::string& albumLocalIdentifier, const std::vector<std::string>& ids) {
  // The order of `ids` becomes the order in the album, as positions are given out one by one.
  operations_.emplace_back(AlbumMembers{albumLocalIdentifier, ids, true});
}

void ChangeRequest::removeAssets(const std::string& albumLocalIdentifier, const std::vector<std::string>& ids) {
  operations_.emplace_back(AlbumMembers{albumLocalIdentifier, ids, false});
}

}  // namespace photos
