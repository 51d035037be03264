#include "platform/foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace foundation {
namespace fs = std::filesystem;

namespace {

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return fs::temp_directory_path();
}

fs::path xdgBase(const char* variable, const char* fallbackUnderHome) {
  // The XDG rules ignore relative values.
  if (const char* v = std::getenv(variable); v && *v == '/') return v;
  return homeDirectory() / fallbackUnderHome;
}

bool isOursAlone(const fs::path& dir) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

fs::path ensurePrivateDirectory(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  ::mkdir(dir.c_str(), 0700);  // an existing directory is kept as it is
  return dir;
}

fs::path configHome() { return ensurePrivateDirectory(xdgBase("XDG_CONFIG_HOME", ".config") / "orvane"); }
fs::path dataHome() { return ensurePrivateDirectory(xdgBase("XDG_DATA_HOME", ".local/share") / "orvane"); }
fs::path stateHome() { return ensurePrivateDirectory(xdgBase("XDG_STATE_HOME", ".local/state") / "orvane"); }

fs::path temporaryDirectory() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  fs::path base = fs::temp_directory_path();  // honours $TMPDIR
  fs::path dir = base / ("orvane-" + std::to_string(getuid()));
  if (mkdir(dir.c_str(), 0700) == 0 || isOursAlone(dir)) return dir;

  // Someone else holds the name. Use (and remember) a private directory of our own.
  static fs::path fallback;
  if (!fallback.empty() && isOursAlone(fallback)) return fallback;
  std::string pattern = (base / ("orvane-" + std::to_string(getuid()) + "-XXXXXX")).string();
  if (char* made = mkdtemp(pattern.data())) fallback = made;
  return fallback;
}

}  // namespace foundation
