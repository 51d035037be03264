// orvane-share: the "Open with" handler for photos and videos. Each file is copied into
// the shared container and handed to orvane by its URL: to the running instance, or to a
// new one started for it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "handoff/HandOffNames.h"
#include "platform/desktop/InstanceChannel.h"
#include "share-extension/ShareHandOff.h"

namespace fs = std::filesystem;

namespace {

// orvane beside this program (installed), in the build tree's sibling folder, or on PATH.
fs::path applicationProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  for (const fs::path& candidate : {self.parent_path() / "orvane", self.parent_path().parent_path() / "orvane" / "orvane"})
    if (!ec && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  if (const char* path = std::getenv("PATH")) {
    std::string dirs = path;
    for (std::size_t start = 0; start <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', start), dirs.size());
      const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "orvane";
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return {};
}

bool openApplication(const std::string& url) {
  if (desktop::sendToRunningInstance(url)) return true;
  const fs::path program = applicationProgram();
  return !program.empty() && desktop::startDetached(program, url);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cout << "usage: orvane-share FILE...\n"
                 "Hands photos and videos to Orvane, as a file manager's \"Open with\" does.\n";
    return argc < 2 ? 2 : 0;
  }
  int status = 0;
  const fs::path container = orvane::sharedContainerDirectory();
  for (int i = 1; i < argc; ++i) {
    std::string error;
    const auto shared = orvane::shareFile(fs::absolute(argv[i]), container, &error,
                                          [](const std::string& line) { std::cout << line << '\n'; });
    if (!shared) {
      std::cerr << "orvane-share: " << error << '\n';
      status = 1;
      continue;
    }
    std::cout << shared->url << '\n';
    if (!openApplication(shared->url)) {
      std::cerr << "orvane-share: orvane could not be opened; the file waits in " << container.string() << '\n';
      status = 1;
    }
  }
  return status;
}
