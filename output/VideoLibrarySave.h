#pragma once
// Saving an exported movie into the photo library: as a new asset in an album (made when
// missing), or as new content of the asset the editor opened. Unlike photos, the first
// album with the title is used and duplicates are left alone.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/photos/PhotoLibrary.h"

namespace orvane::HelperManager {

void saveVideoToAsset(photos::Library& library, const std::filesystem::path& movie, const photos::Asset& pickerAsset,
                      std::function<void(bool success)> completion);
// completion(success, local identifier, movie, error text).
void saveVideoToAlbum(photos::Library& library, const std::filesystem::path& movie, const std::string& albumName,
                      std::function<void(bool, const std::string&, const std::filesystem::path&, const std::string&)> completion);
void AddVideoToAlbum(photos::Library& library, const photos::Asset& asset, const std::string& albumName,
                     std::function<void()> done = {});

}  // namespace orvane::HelperManager
