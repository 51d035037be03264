/*
 * Resolves the per-user directories from environment variables, with defaults under the home
 * directory, and creates them on every call, since nothing is cached.
 */
#include "platform/foundation/Paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace foundation {
namespace fs = std::filesystem;

namespace {

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Covers a process started with HOME unset or empty.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return fs::temp_directory_path();
}

fs::path xdgBase(const char* variable, const char* fallbackUnderHome) {
  // The XDG rules ignore relative values.
  if (const char* v = std::getenv(variable); v && *v == '/') return v;
  return homeDirectory() / fallbackUnderHome;
}

}  // namespace

fs::path ensurePrivateDirectory(const fs::path& dir) {
  std::error_code ec;
  // mkdir makes a single level, so the parents come first. Failures go into ec and are not looked
  // at: the path is returned either way.
  fs::create_directories(dir.parent_path(), ec);
  ::mkdir(dir.c_str(), 0700);  // an existing directory is kept as it is
  return dir;
}

fs::path configHome() { return ensurePrivateDirectory(xdgBase("XDG_CONFIG_HOME", ".config") / "orvane"); }
fs::path dataHome() { return ensurePrivateDirectory(xdgBase("XDG_DATA_HOME", ".local/share") / "orvane"); }
fs::path stateHome() { return ensurePrivateDirectory(xdgBase("XDG_STATE_HOME", ".local/state") / "orvane"); }

}  // namespace foundation
