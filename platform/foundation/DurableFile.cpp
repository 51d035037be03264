/*
 * Replaces a file by writing a sibling, syncing it, renaming it over the target and syncing the
 * folder, so a failure before the rename leaves the old content in place.
 */
#include "platform/foundation/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace foundation {
namespace fs = std::filesystem;

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  // An empty file gives an empty string; only failures give nothing.
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    // write may take fewer bytes than asked: if 4 of 10 go out, the loop continues with the other
    // 6.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

std::error_code writeFileDurably(const fs::path& path, std::string_view bytes) {
  const fs::path temporary = path.string() + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return lastError();
  std::error_code ec = writeAll(fd, bytes);
  // Synced before the rename, or a power cut could leave the final name on incomplete data.
  if (!ec && ::fsync(fd) != 0) ec = lastError();
  if (::close(fd) != 0 && !ec) ec = lastError();
  if (!ec && ::rename(temporary.c_str(), path.c_str()) != 0) ec = lastError();
  if (ec) {
    ::unlink(temporary.c_str());  // a full disk must not leave the old file's sibling behind
    return ec;
  }
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return lastError();
  // Makes the rename itself durable. An error from here on is returned although the new content is
  // already in place.
  if (::fsync(dirFd) != 0) ec = lastError();
  ::close(dirFd);
  return ec;
}

}  // namespace foundation
