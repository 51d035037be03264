#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Config.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Uuid.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::IsolatedHome;
using testing_support::writeText;

namespace {

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isCanonicalVersion4(const std::string& id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return id[14] == '4' && std::string("89AB").find(id[19]) != std::string::npos;
}

}  // namespace

TEST(Uuid, IsCanonicalUpperCaseVersion4AndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = foundation::makeUuid();
    ASSERT_TRUE(isCanonicalVersion4(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(Versions, CompareNumericallyPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  for (const Case& c : {Case{"17.0", "17.0", 0}, Case{"17", "17.0.0", 0}, Case{"9.3", "17.0", -1},
                        Case{"10.0", "9.9", 1}, Case{"17.0.1", "17.0", 1}, Case{"16.4", "17.0", -1}})
    EXPECT_EQ(foundation::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

class ConfigTest : public IsolatedHome {};

TEST_F(ConfigTest, FileValuesAreOverriddenByEnvironment) {
  writeText(foundation::configHome() / "orvane.conf",
            "# endpoints\nsync.host = https://sync.example.test \nsystem.version=16.2\n");
  EXPECT_EQ(foundation::configValue("sync.host"), "https://sync.example.test");
  EXPECT_EQ(foundation::systemVersion(), "16.2");
  EXPECT_FALSE(foundation::systemVersionAtLeast("17.0"));
  setenv("ORVANE_SYSTEM_VERSION", "17.4", 1);
  EXPECT_TRUE(foundation::systemVersionAtLeast("17.0"));
  unsetenv("ORVANE_SYSTEM_VERSION");
  EXPECT_EQ(foundation::configValue("missing.key", "fallback"), "fallback");
}

TEST_F(ConfigTest, SystemVersionDefaultsTo17) { EXPECT_EQ(foundation::systemVersion(), "17.0"); }

class PathsTest : public IsolatedHome {};

TEST_F(PathsTest, DirectoriesFollowXdgAndArePrivate) {
  for (const fs::path& dir :
       {foundation::configHome(), foundation::dataHome(), foundation::stateHome(), foundation::temporaryDirectory()}) {
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << dir;
  }
  EXPECT_EQ(foundation::configHome(), home / "config" / "orvane");
  EXPECT_EQ(foundation::dataHome(), home / "data" / "orvane");
}

TEST_F(PathsTest, ATemporaryDirectoryOpenToOthersIsNotUsed) {
  // Exports empty the temporary directory, so one that others can write into must
  // never be taken as ours.
  const fs::path shared = home / "tmp" / ("orvane-" + std::to_string(getuid()));
  fs::create_directories(shared);
  chmod(shared.c_str(), 0777);
  const fs::path used = foundation::temporaryDirectory();
  EXPECT_NE(used, shared);
  struct stat st {};
  ASSERT_EQ(stat(used.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(PathsTest, BundleFindsResourcesByNameAndRefusesPaths) {
  writeText(home / "res" / "Tools.txt", "{}");
  writeText(home / "secret.txt", "{}");
  const foundation::Bundle bundle(home / "res");
  EXPECT_TRUE(bundle.pathForResource("Tools", "txt"));
  EXPECT_FALSE(bundle.pathForResource("Missing", "txt"));
  EXPECT_FALSE(bundle.pathForResource("../secret", "txt"));
  EXPECT_FALSE(bundle.pathForResource("..", ""));
}

TEST_F(PathsTest, DurableWriteReplacesWholeFileAndFailsCleanly) {
  const fs::path file = home / "doc.json";
  ASSERT_FALSE(foundation::writeFileDurably(file, "first"));
  ASSERT_FALSE(foundation::writeFileDurably(file, "second"));
  EXPECT_EQ(foundation::readFile(file), "second");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  // A target whose directory is a plain file cannot be written: an error, no debris.
  writeText(home / "not-a-dir", "x");
  EXPECT_TRUE(foundation::writeFileDurably(home / "not-a-dir" / "doc.json", "x"));
  EXPECT_EQ(foundation::readFile(home / "not-a-dir"), "x");
}
