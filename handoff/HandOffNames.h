#pragma once
// The container "group.PhotosContainer" that orvane-share fills and the application
// empties: one file per hand-off in its top level, named "<UUID>.<extension>".
//
// The names travel in a URL that any program can open, so both sides check them before
// a file is touched: the name must be a canonical upper-case UUID and the extension a
// short run of letters and digits, so that no name can lead out of the container.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// $XDG_DATA_HOME/orvane/group.PhotosContainer, created private on first use.
std::filesystem::path sharedContainerDirectory();

bool isCanonicalUuid(std::string_view text);
// One to ten ASCII letters or digits.
bool isSafeFileExtension(std::string_view text);

// "<tempFileName>.<fileExtension>", or nothing (and `reason`) when the names are not safe.
std::optional<std::string> sharedFileName(std::string_view tempFileName, std::string_view fileExtension,
                                          std::string* reason = nullptr);

}  // namespace orvane
