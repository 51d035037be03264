#pragma once
// SHA-256 of a file's bytes, as lower-case hex: how the library recognises a file it
// already holds. A weaker hash could take a different photo for a duplicate and skip it.
#include <filesystem>
#include <optional>
#include <string>

namespace photos {

std::optional<std::string> contentHash(const std::filesystem::path& file, std::string* error);

}  // namespace photos
