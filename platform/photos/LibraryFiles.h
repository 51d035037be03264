#pragma once
// Moving media into the library's folders so that a file is whole and on disk before the
// index names it, and undoing that when the index change does not commit.
#include <filesystem>
#include <string>
#include <vector>

namespace photos {

// Copies `from` to `to` (a new name), syncs file and folder, and makes the copy
// read-only. Throws with the reason (a full disk, an unreadable source) after removing
// whatever part of the copy was written.
void copyIntoLibrary(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` (inside the library) to `to` and syncs the folder.
void moveIntoLibrary(const std::filesystem::path& from, const std::filesystem::path& to);

// The EXIF orientation of a picture file, 1 when it has none or is not a picture.
int fileOrientation(const std::filesystem::path& file);

// Where the originals and renderings of one asset live: <kind>/<first two>/<uuid>/.
std::filesystem::path assetFolder(const char* kind, const std::string& uuid);

// The thumbnails of one asset, named <uuid>-<revision>-<size>.jpg.
void removeThumbnails(const std::filesystem::path& thumbnailFolder, const std::string& uuid);

// The files one change has put into the library; removed on destruction unless kept.
class PlacedFiles {
 public:
  ~PlacedFiles();
  void add(const std::filesystem::path& file) { files_.push_back(file); }
  void keep() { files_.clear(); }

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace photos
