#pragma once
// The real photos, RAW file and videos that scripts/fetch-test-media.sh fetches into the
// folder ORVANE_TEST_MEDIA names. A test that needs one skips without it on a developer's
// machine; under CI (CI=true) a missing file fails the test instead, because there the
// media are always fetched and a quiet skip would pass a run that checked nothing.
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// The file's path when it is there. Otherwise nothing, after recording a failure under CI;
// the caller then skips with missingTestMedia(file) as its reason.
std::optional<std::filesystem::path> testMedia(const std::string& file);
std::string missingTestMedia(const std::string& file);

}  // namespace testing_support
