#pragma once
// The application's side of the shared container: reading the handed-over file and
// emptying the container. Only names that pass the checks of HandOffNames.h are opened,
// only the container's own top-level entries are ever read or deleted, and symbolic
// links are not followed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/EditManager.h"
#include "handoff/HandOffNames.h"
#include "platform/media/Asset.h"

namespace orvane {

// The file a hand-off names inside `container`, or nothing (and `reason`) when its names
// are not safe ones.
std::optional<std::filesystem::path> sharedFileOf(const EditManager& handOff, const std::filesystem::path& container,
                                                  std::string* reason = nullptr);

// The bytes of the handed-over file; nothing when it cannot be read or is not a regular
// file of the container.
std::optional<std::vector<std::uint8_t>> GetSharedImageAppExtensionData(
    const EditManager& handOff, const std::filesystem::path& container = sharedContainerDirectory());

// A media asset on the handed-over file; nothing when it cannot be opened.
std::shared_ptr<media::Asset> GetSharedVideoAppExtensionData(
    const EditManager& handOff, const std::filesystem::path& container = sharedContainerDirectory());

// Deletes every entry of the container's top level except hidden ones, logging each
// failure ("Failed to get directory contents: ..." / "Failed to remove file: ...") and
// going on. A directory entry is removed with what it holds; a link is removed, never
// what it points to.
void DeleteSharedAppExtensionData(const std::filesystem::path& container = sharedContainerDirectory());

}  // namespace orvane
