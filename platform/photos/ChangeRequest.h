#pragma once
// What one change block asks of the library. The block only records requests; the
// library then carries them out together: files enter the library first, the index
// changes in one transaction, and a failure anywhere leaves the library as it was.
// Identifiers of created assets and albums are known at once (placeholders), so a block
// can create an asset and put it into a new album.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/photos/ContentEditing.h"
#include "platform/photos/FileProbe.h"
#include "platform/photos/Types.h"

namespace photos {

struct NewResource {
  ResourceType type = ResourceType::Photo;
  std::filesystem::path file;
  std::string originalFilename;         // empty: the file's own name
  std::optional<ProbedFile> probed;     // known already (import), else probed when applied
  std::string contentHash;              // known already (import), else computed when applied
};

class ChangeRequest {
 public:
  struct CreateAsset {
    std::string uuid;
    std::vector<NewResource> resources;  // the first is the primary one
    std::optional<Date> creationDate;
  };
  struct EditContent {
    std::string assetLocalIdentifier;
    std::filesystem::path renderedFile;
    std::optional<AdjustmentData> adjustmentData;
  };
  struct SetFlag {
    enum class Flag { Favorite, Hidden } flag;
    std::string assetLocalIdentifier;
    bool value;
  };
  struct CreateAlbum {
    std::string uuid;
    std::string title;
  };
  struct AlbumMembers {
    std::string albumLocalIdentifier;
    std::vector<std::string> assetLocalIdentifiers;
    bool add;
  };
  using Operation = std::variant<CreateAsset, EditContent, SetFlag, CreateAlbum, AlbumMembers>;

  // Each returns the placeholder's local identifier.
  std::string createAssetFromImage(const std::filesystem::path& file, const std::string& originalFilename = {});
  std::string createAssetFromVideo(const std::filesystem::path& file);
  std::string createAsset(std::vector<NewResource> resources, std::optional<Date> creationDate = std::nullopt);
  std::string createAlbum(const std::string& title);

  void setContentEditingOutput(const std::string& assetLocalIdentifier, const ContentEditingOutput& output);
  void setFavorite(const std::string& assetLocalIdentifier, bool favorite);
  void setHidden(const std::string& assetLocalIdentifier, bool hidden);
  void addAssets(const std::string& albumLocalIdentifier, const std::vector<std::string>& assetLocalIdentifiers);
  void removeAssets(const std::string& albumLocalIdentifier, const std::vector<std::string>& assetLocalIdentifiers);

  const std::vector<Operation>& operations() const { return operations_; }

 private:
  std::vector<Operation> operations_;
};

// Local identifiers: a UUID and a kind suffix, as the library hands them out.
std::string assetIdentifier(const std::string& uuid);
std::string albumIdentifier(const std::string& uuid);
// The UUID of a local identifier of that kind, or "" when it is not one.
std::string uuidOfAsset(const std::string& localIdentifier);
std::string uuidOfAlbum(const std::string& localIdentifier);

}  // namespace photos
