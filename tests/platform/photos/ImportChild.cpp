// A separate process that imports into a photo library, for the tests that kill it in
// the middle or give it no room to write.
//   photos_import_child ROOT loop FILE...        imports copies of the files until killed
//   photos_import_child ROOT once LIMIT FILE...  imports once with files limited to LIMIT bytes
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/photos/Importer.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::filesystem::path root = argv[1];
  const std::string mode = argv[2];
  int first = 3;
  if (mode == "once") {
    // Writes beyond the limit fail with EFBIG instead of killing the process: a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::stoull(argv[3]);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_FSIZE, &r);
    first = 4;
  }
  std::vector<std::filesystem::path> files(argv + first, argv + argc);
  auto library = photos::Library::open(root);
  if (!library) return 3;
  if (mode == "once") {
    const auto report = photos::importFiles(*library, files);
    for (const auto& e : report.entries) std::cout << int(e.status) << " " << e.reason << "\n";
    return 0;
  }
  // Every round imports new content (a byte appended), so nothing is a duplicate.
  const std::filesystem::path work = root.parent_path() / "child-work";
  std::filesystem::create_directories(work);
  for (unsigned round = 0;; ++round) {
    std::vector<std::filesystem::path> copies;
    for (const auto& f : files) {
      const auto copy = work / (std::to_string(round) + "-" + f.filename().string());
      std::filesystem::copy_file(f, copy, std::filesystem::copy_options::overwrite_existing);
      std::ofstream(copy, std::ios::app) << char(round & 0xFF) << round;
      copies.push_back(copy);
    }
    photos::importFiles(*library, copies);
    for (const auto& c : copies) std::filesystem::remove(c);
  }
}
