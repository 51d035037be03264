/*
 * Works out the socket's path and acts as the sending side of a one-line exchange: connect, write
 * the message and a line break, then read up to the answer's line break. Each message has its own
 * connection and holds the caller up meanwhile. Asking for the path also creates the directory, so
 * sending does so even when no instance is listening.
 */
#include "platform/desktop/InstanceChannel.h"

#include "platform/desktop/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace fs = std::filesystem;

namespace desktop {
namespace {

// A directory of ours alone: made with mode 0700, and refused when another user owns it
// or others may enter it, as a socket there would accept anyone's messages.
bool isPrivateDirectory(const fs::path& dir) {
  struct stat info {};
  // lstat judges a symbolic link as the link itself, so one planted under this name fails S_ISDIR.
  // Any group or other bit refuses the directory: 0750 & 077 leaves 050.
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

fs::path privateDirectory(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  ::mkdir(dir.c_str(), 0700);
  // This check decides, not the result of mkdir, which also fails when the directory is left from
  // an earlier run.
  if (isPrivateDirectory(dir)) return dir;
  // Someone else's or an open directory under that name: use a fresh one beside it.
  std::string pattern = (dir.string() + "-XXXXXX");
  if (::mkdtemp(pattern.data())) return pattern;
  return dir;
}

}  // namespace

fs::path instanceSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return privateDirectory(fs::path(runtime) / "orvane") / "instance.sock";
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
  return privateDirectory(base / ("orvane-runtime-" + std::to_string(::getuid()))) / "instance.sock";
}

bool sendToRunningInstance(const std::string& message, std::chrono::milliseconds timeout) {
  const std::string path = instanceSocketPath().string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero must fit too, hence >=. A line break inside the message would end it
  // early for the listener.
  if (path.size() >= sizeof address.sun_path || message.find('\n') != std::string::npos) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool answered = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string line = message + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
      // A stream socket may take only part of the line, so the loop goes on from there.
      // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
      // process.
      const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    std::string reply;
    // One deadline covers the whole reply; each poll gets only what is left, so an answer arriving
    // in small pieces cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (sent == line.size() && reply.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[64];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(n));
    }
    // A prefix test: "ok\n" passes, while "okay\n" or an "ok" cut off before its line break does
    // not.
    answered = reply.rfind("ok\n", 0) == 0;
  }
  ::close(fd);
  return answered;
}

bool startDetached(const fs::path& program, const std::string& argument) {
  return spawnDetached({program.string(), argument});
}

}  // namespace desktop
