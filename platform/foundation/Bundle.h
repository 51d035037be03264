#pragma once
// The application's resources: the catalogue documents, images and kernels shipped
// beside the executables. Looked up by name and extension, like a platform bundle.
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

class Bundle {
 public:
  explicit Bundle(std::filesystem::path root) : root_(std::move(root)) {}

  // The resources of this installation: $ORVANE_RESOURCES_DIR when set, else
  // share/orvane next to the executable, else the build tree's resources/.
  static const Bundle& main();

  const std::filesystem::path& root() const { return root_; }

  // The file "<name>.<extension>" (or "<name>" when the extension is empty), if it exists.
  std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& extension) const;

 private:
  std::filesystem::path root_;
};

}  // namespace foundation
