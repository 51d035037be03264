#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace foundation {

std::optional<std::string> readFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that a reader, or the next start after a crash or a
// killed process, sees either the old file or the new one, never a mix: write a
// sibling temporary, fsync it, rename it over the target, fsync the directory.
// The temporary's name is fixed, so callers serialise writers of one path.
std::error_code writeFileDurably(const std::filesystem::path& path, std::string_view bytes);

}  // namespace foundation
