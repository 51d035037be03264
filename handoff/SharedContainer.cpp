/*
 * Reads the handed-over file from the shared container and empties that container. Both getters
 * take their path from sharedFileOf, which checks the stored names again, and log the reason when
 * it refuses. An image comes back as bytes, a video as a media asset opened on the path. Deletion
 * works on the directory alone, whatever the current hand-off names.
 */
#include "handoff/SharedContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "platform/diag/Log.h"

namespace fs = std::filesystem;

namespace orvane {

std::optional<fs::path> sharedFileOf(const EditManager& handOff, const fs::path& container, std::string* reason) {
  const auto name = sharedFileName(handOff.tempFileName, handOff.fileExtension, reason);
  if (!name) return std::nullopt;
  return container / *name;
}

std::optional<std::vector<std::uint8_t>> GetSharedImageAppExtensionData(const EditManager& handOff,
                                                                        const fs::path& container) {
  std::string reason;
  const auto file = sharedFileOf(handOff, container, &reason);
  if (!file) {
    diag::log("hand-off: shared image not read: " + reason);
    return std::nullopt;
  }
  // O_NOFOLLOW: a link planted under the expected name must not lead out of the container.
  const int fd = ::open(file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::vector<std::uint8_t>> bytes;
  // fstat examines the descriptor that is already open, so the type tested is that of the very
  // file being read, even if the name is replaced meanwhile.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[1 << 16];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) data.insert(data.end(), buffer, buffer + n);
    // read gives 0 at the end and -1 on an error, so a broken-off read yields nothing, while an
    // empty file yields an empty vector.
    if (n == 0) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

std::shared_ptr<media::Asset> GetSharedVideoAppExtensionData(const EditManager& handOff, const fs::path& container) {
  std::string reason;
  const auto file = sharedFileOf(handOff, container, &reason);
  if (!file) {
    diag::log("hand-off: shared video not opened: " + reason);
    return nullptr;
  }
  std::error_code ec;
  // symlink_status looks at the link itself, so a link is turned away, as is a missing file.
  if (!fs::is_regular_file(fs::symlink_status(*file, ec))) return nullptr;
  return media::Asset::open(*file);
}

void DeleteSharedAppExtensionData(const fs::path& container) {
  std::error_code ec;
  fs::directory_iterator entries(container, ec);
  if (ec) {
    diag::log("Failed to get directory contents: " + ec.message());
    return;
  }
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    // remove_all does not follow links: a link is removed itself.
    fs::remove_all(entry.path(), ec);
    if (ec) diag::log("Failed to remove file: " + ec.message());
  }
}

}  // namespace orvane
