#pragma once
// Finding handed-over media in the photo library: assets created within a calendar day
// of the hand-off's creation date whose original file name contains the handed-over name.
#include <chrono>
#include <optional>
#include <string>

#include "catalog/EditManager.h"
#include "platform/photos/PhotoLibrary.h"

namespace orvane {

// "yyyy:MM:dd HH:mm:ss" in the local time zone, else "yyyy-MM-dd'T'HH:mm:ssZ" (a zone
// such as "-0800", "+01:00" or "Z"); the whole text must match.
std::optional<std::chrono::system_clock::time_point> parseSharedCreationDate(const std::string& text);

namespace HelperManager {

// The newest asset in the window whose resources name the handed-over file; sets
// `wasPHAssetFoundForExtension` when found, clears it when the date cannot be read.
std::optional<photos::Asset> ResolvePHAssetForSharedMedia(photos::Library& library, EditManager& handOff);

}  // namespace HelperManager
}  // namespace orvane
