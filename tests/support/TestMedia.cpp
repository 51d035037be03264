/*
 * Looks up a media file in the folder that an environment variable names, and words the reason
 * when it is not there.
 */
#include "tests/support/TestMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace testing_support {
namespace fs = std::filesystem;

std::string missingTestMedia(const std::string& file) {
  const char* folder = std::getenv("ORVANE_TEST_MEDIA");
  return "needs the real test media file " + file + ", not found " +
         (folder ? "in ORVANE_TEST_MEDIA=" + std::string(folder) : std::string("(ORVANE_TEST_MEDIA is not set)")) +
         "; scripts/fetch-test-media.sh fetches them";
}

std::optional<fs::path> testMedia(const std::string& file) {
  const char* folder = std::getenv("ORVANE_TEST_MEDIA");
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as missing instead of throwing.
  if (folder && *folder && fs::is_regular_file(fs::path(folder) / file, ec)) return fs::path(folder) / file;
  const char* ci = std::getenv("CI");
  // Records the failure without leaving the function, so the caller still gets nothing and can
  // skip.
  if (ci && std::string(ci) == "true") ADD_FAILURE() << "under CI every test runs: " << missingTestMedia(file);
  return std::nullopt;
}

}  // namespace testing_support
