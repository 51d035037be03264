/*
 * Builds the file name a hand-off may use in the shared container and refuses input that fails the
 * checks. sharedFileName tests the UUID, then the extension, and joins them only when both pass,
 * so no slash or extra dot from the input reaches a path.
 */
#include "handoff/HandOffNames.h"

#include <cctype>

#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace orvane {

fs::path sharedContainerDirectory() {
  return foundation::ensurePrivateDirectory(foundation::dataHome() / "group.PhotosContainer");
}

bool isCanonicalUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Hyphens at 8, 13, 18 and 23 leave groups of 8, 4, 4, 4 and 12 digits; lower-case "a" to "f"
    // is refused.
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool isSafeFileExtension(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold.
  for (const char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::optional<std::string> sharedFileName(std::string_view tempFileName, std::string_view fileExtension,
                                          std::string* reason) {
  const auto refuse = [&](const std::string& why) -> std::optional<std::string> {
    if (reason) *reason = why;
    return std::nullopt;
  };
  if (!isCanonicalUuid(tempFileName)) return refuse("tempFileName is not a canonical upper-case UUID");
  if (!isSafeFileExtension(fileExtension)) return refuse("fileExtension is not a short alphanumeric extension");
  return std::string(tempFileName) + "." + std::string(fileExtension);
}

}  // namespace orvane
