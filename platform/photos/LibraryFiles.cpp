/*
 * Places media files in the library's folders, names those folders, and cleans up files that are
 * no longer wanted. The copy and the move both finish in syncPath, first on the file and then on
 * its folder, and report failure by throwing. The clean-up paths use error codes instead, so a
 * file that is already gone stops nothing.
 */
#include "platform/photos/LibraryFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "platform/image/io/ImageFile.h"
#include "platform/image/io/ImageProperties.h"

namespace photos {
namespace fs = std::filesystem;
namespace {

void syncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path.string());
  const int rc = ::fsync(fd);
  // close() may overwrite errno, so the fsync error is saved first.
  const int saved = errno;
  ::close(fd);
  if (rc != 0) throw std::system_error(saved, std::generic_category(), "sync " + path.string());
}

}  // namespace

void copyIntoLibrary(const fs::path& from, const fs::path& to) {
  try {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::none);
    syncPath(to, O_RDONLY);
    // The folder is synced as well, because a new name is an entry in the folder and not part of
    // the file's own data.
    syncPath(to.parent_path(), O_RDONLY | O_DIRECTORY);
    fs::permissions(to, fs::perms::owner_read, fs::perm_options::replace);
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(to, ec);
    throw std::runtime_error("cannot copy " + from.filename().string() + " into the library: " +
                             (dynamic_cast<const fs::filesystem_error*>(&e)
                                  ? static_cast<const fs::filesystem_error&>(e).code().message()
                                  : std::string(e.what())));
  }
}

void moveIntoLibrary(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::rename(from, to, ec);
  if (ec) throw std::runtime_error("cannot take " + from.filename().string() + " into the library: " + ec.message());
  syncPath(to, O_RDONLY);
  syncPath(to.parent_path(), O_RDONLY | O_DIRECTORY);
}

int fileOrientation(const fs::path& file) {
  const auto properties = img::imageProperties(file);
  return properties ? properties->value("Orientation", 1) : 1;
}

// With kind "originals" and uuid "AB12-7", this gives originals/AB/AB12-7.
fs::path assetFolder(const char* kind, const std::string& uuid) { return fs::path(kind) / uuid.substr(0, 2) / uuid; }

void removeThumbnails(const fs::path& thumbnailFolder, const std::string& uuid) {
  std::error_code ec;
  // Matches are collected before removal, so the folder does not change under the iterator. An
  // unreadable folder yields no entries.
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(thumbnailFolder, ec))
    if (entry.path().filename().string().rfind(uuid + "-", 0) == 0) stale.push_back(entry.path());
  for (const fs::path& file : stale) fs::remove(file, ec);
}

PlacedFiles::~PlacedFiles() {
  // After keep() the list is empty and nothing is removed.
  for (const fs::path& file : files_) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(file.parent_path(), ec);  // only when empty
  }
}

}  // namespace photos
