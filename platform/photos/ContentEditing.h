#pragma once
// Editing an asset's content: the input names the file of the current version and the
// adjustment data stored with it; the output names where the editor writes the new
// rendering (a photo as JPEG, a video as a QuickTime movie) and carries the adjustment
// data to store. A change block then makes the output the asset's current version.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/photos/Types.h"

namespace photos {

struct ContentEditingInput {
  std::string assetLocalIdentifier;
  MediaType mediaType = MediaType::Unknown;
  std::filesystem::path fullSizeImageURL;   // photos: the current version's file
  std::filesystem::path audiovisualAssetURL;  // videos: the current version's file
  std::string uniformTypeIdentifier;        // of that file
  int fullSizeImageOrientation = 1;
  Date creationDate{};
  std::optional<AdjustmentData> adjustmentData;
  std::filesystem::path stagingDirectory;  // the library's, where outputs are written
};

class ContentEditingOutput {
 public:
  // A fresh place to render into, inside the library, so that taking it in is a rename.
  explicit ContentEditingOutput(const ContentEditingInput& input);

  const std::string& assetLocalIdentifier() const { return assetLocalIdentifier_; }
  const std::filesystem::path& renderedContentURL() const { return renderedContentURL_; }
  std::optional<AdjustmentData> adjustmentData;

 private:
  std::string assetLocalIdentifier_;
  std::filesystem::path renderedContentURL_;
};

}  // namespace photos
