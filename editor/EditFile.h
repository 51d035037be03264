#pragma once
// Users' own looks as files: chosen edits written as an edit document (the same records
// as the stored "MY EDITS" list, headed by its new-edit entry), and the saved edits of
// such a file read back and prepared to join a list. A file that is not an edit document
// gives a clear error and nothing to add.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/QELEdit.h"

namespace orvane {

inline constexpr const char* kEditFileExtension = "json";
// Larger files are refused unread: an edit is about two kilobytes.
inline constexpr std::uintmax_t kEditFileMaxBytes = 8u << 20;

// Writes `edits` after `plusEntry` (when given) as one category, replacing the file in
// one step. "" on success, else what went wrong.
std::string writeEditFile(const std::filesystem::path& file, const std::optional<QELEdit>& plusEntry,
                          const std::vector<QELEdit>& edits);

// The saved edits of the file's first category (the new-edit entry left out); nothing,
// with `error`, when the file cannot be read, is not an edit document or holds no edits.
std::optional<std::vector<QELEdit>> readEditFile(const std::filesystem::path& file, std::string* error);

// How a file's edits join `list`: names repaired to the name rules; an edit the list
// already holds (the same name and look) left out, as is a repeat within the file; every
// other edit joins as a new edit with an identifier of its own, so that nothing in the
// list (or deleted from it, on this computer or on the server) is taken for it.
struct EditImport {
  std::vector<QELEdit> added;
  std::size_t alreadyThere = 0;
};
EditImport prepareEditImport(const std::vector<QELEdit>& fromFile, const std::vector<QELEdit>& list);

}  // namespace orvane
