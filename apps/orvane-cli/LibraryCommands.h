#pragma once
// orvane-cli commands over the photo library: importing files and listing what it holds.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace orvane::cli {

struct LibraryQuery {
  std::filesystem::path root;  // empty: the user's library
  std::string album;           // a title or a local identifier: list its assets
  std::string asset;           // a local identifier: show its details
};

int importIntoLibrary(std::ostream& out, std::ostream& err, const std::filesystem::path& root,
                      const std::vector<std::filesystem::path>& paths);
int showLibrary(std::ostream& out, std::ostream& err, const LibraryQuery& query);

}  // namespace orvane::cli
