// The process's temporary directory. Exports empty it and the grain stage replaces its
// texture file there, so every process needs one of its own: one directory shared by
// the application, orvane-cli and a batch script lets one export delete the file
// another is writing.
//
// Each process makes a directory of its own inside the user's private
// $TMPDIR/orvane-<uid>/ and holds an exclusive flock on it for as long as it runs. The
// kernel drops the lock when the process ends, however it ends, so a directory whose
// lock can be taken belongs to no running process, with no pid that could have been
// reused in between. Such a directory is removed by a later process once it has been
// left alone for the grace period, so that a file handed to another program just
// before the end is still there when that program reads it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Config.h"
#include "platform/foundation/Paths.h"

namespace foundation {
namespace fs = std::filesystem;

namespace {

constexpr long kDefaultGraceSeconds = 3600;

struct ProcessDirectory {
  pid_t pid;
  fs::path base;  // $TMPDIR when it was made
  fs::path dir;
  int lock;       // open on `dir`, holding the flock; -1 where the file system has no locks
};

struct State {
  std::mutex mutex;
  std::optional<ProcessDirectory> current;  // guarded by `mutex`
};

// Never destroyed: exit handlers and threads still running at the end may use it.
State& state() {
  static State* const s = new State;
  return *s;
}

bool isOursAlone(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Whether `dir` still names the directory open as `fd` (nobody removed or replaced it).
bool stillNames(int fd, const fs::path& dir) {
  struct stat opened {}, named {};
  return fstat(fd, &opened) == 0 && lstat(dir.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

bool isInUse(const ProcessDirectory& d) {
  if (d.pid != getpid()) return false;  // a forked child makes its own
  if (d.lock >= 0) return stillNames(d.lock, d.dir);
  return isOursAlone(d.dir);
}

long graceSeconds() {
  const std::string text = configValue("temporary.grace-seconds", "");
  long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0)
    return kDefaultGraceSeconds;
  return seconds;
}

bool leftAloneFor(const struct stat& st, long seconds) {
  return std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime) >=
         std::chrono::seconds(seconds);
}

// A new private directory `<pid>-XXXXXX` under `parent`, locked for this process.
std::optional<ProcessDirectory> makeProcessDirectory(const fs::path& base, const fs::path& parent,
                                                     const std::string& prefix) {
  // A cleaner of another process may take the lock of a directory just made, before
  // its maker does, and remove it: then the next name is tried.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return std::nullopt;  // mode 0700
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (stillNames(fd, pattern)) return ProcessDirectory{getpid(), base, pattern, fd};
    } else if (errno != EWOULDBLOCK) {
      // No locks on this file system: the directory is used unlocked, and cleaners,
      // unable to lock it either, count it as in use.
      ::close(fd);
      return ProcessDirectory{getpid(), base, pattern, -1};
    }
    ::close(fd);
  }
  return std::nullopt;
}

// Removes what processes that no longer run left in `root`, once left alone for the
// grace period. A directory whose lock cannot be taken is in use and kept.
void removeLeftovers(const fs::path& root, const fs::path& own) {
  const long grace = graceSeconds();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    const fs::path path = entry.path();
    struct stat st {};
    if (path == own || lstat(path.c_str(), &st) != 0 || !leftAloneFor(st, grace)) continue;
    std::error_code ignored;
    if (!S_ISDIR(st.st_mode)) {
      fs::remove(path, ignored);  // a loose file, as earlier versions left them here
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // Removed under its lock, so its owner cannot be one that has just taken it.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNames(fd, path)) fs::remove_all(path, ignored);
    ::close(fd);
  }
}

// Marks the directory as left now, so that the grace period runs from the end of the
// process rather than from the last file it made.
void markLeft() {
  State& s = state();
  std::unique_lock lock(s.mutex, std::try_to_lock);
  if (lock && s.current && s.current->pid == getpid() && s.current->lock >= 0) futimens(s.current->lock, nullptr);
}

void forget(ProcessDirectory& d) {
  // Only closed, never unlocked: a forked child shares its parent's lock.
  if (d.lock >= 0) ::close(d.lock);
}

}  // namespace

fs::path temporaryDirectory() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::optional<ProcessDirectory>& current = s.current;
  const fs::path base = fs::temp_directory_path();  // honours $TMPDIR
  if (current && current->base == base && isInUse(*current)) return current->dir;
  if (current) forget(*current);
  current.reset();

  const std::string user = "orvane-" + std::to_string(getuid());
  const fs::path root = base / user;
  if (::mkdir(root.c_str(), 0700) == 0 || isOursAlone(root)) {
    current = makeProcessDirectory(base, root, std::to_string(getpid()) + "-");
    if (current) removeLeftovers(root, current->dir);
  } else {
    // Someone else holds the name (another owner, a link, open permissions): its
    // content is not ours to clear, so this process works beside it.
    current = makeProcessDirectory(base, base, user + "-");
  }
  static const bool registered = std::atexit(markLeft) == 0;
  (void)registered;
  return current ? current->dir : fs::path();
}

void removeTemporaryDirectory() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::optional<ProcessDirectory>& current = s.current;
  if (!current || current->pid != getpid()) return;
  std::error_code ignored;
  fs::remove_all(current->dir, ignored);
  forget(*current);
  current.reset();
}

}  // namespace foundation
