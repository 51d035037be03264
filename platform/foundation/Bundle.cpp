/*
 * Chooses a resource folder once, on the first call of Bundle::main, and answers lookups with
 * paths directly inside it.
 */
#include "platform/foundation/Bundle.h"

#include <cstdlib>

namespace foundation {
namespace fs = std::filesystem;

namespace {

fs::path locateResources() {
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("ORVANE_RESOURCES_DIR"); dir && *dir) return dir;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // Two levels up from the executable: /opt/app/bin/tool looks in /opt/app/share/orvane.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "orvane";
    if (fs::is_directory(installed, ec)) return installed;
  }
  return ORVANE_BUILD_RESOURCES_DIR;
}

}  // namespace

const Bundle& Bundle::main() {
  static const Bundle bundle(locateResources());
  return bundle;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& extension) const {
  // A name that climbs out of the bundle is not a resource of ours.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  const fs::path file = root_ / (extension.empty() ? name : name + "." + extension);
  std::error_code ec;
  // A folder of that name gives nothing, as does a file whose status cannot be read.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace foundation
