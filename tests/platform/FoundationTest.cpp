/*
 * Checks identifiers, version comparison, configuration, directories, bundle lookup and durable
 * writes, each against a home made for the test. The temporary directory takes the most work: a
 * process has one of its own under a per-user root, and asking for it also clears away what ended
 * processes left there. To test that, a helper forks real processes that create a directory,
 * report its path through a pipe and then end, or stay until told to go.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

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
    // Fails in both directions: on a dash in the wrong place and on something else where a dash
    // belongs.
    if (dash != (c == '-')) return false;
    if (!dash && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  // Character 14 opens the third group and holds the version. Character 19 opens the fourth, where
  // the variant fixes the top two bits to 10 and so leaves 8, 9, A or B.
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
  // Missing parts count as 0, so 17 equals 17.0.0. As plain text 9.3 would sort after 17.0; as
  // numbers it comes before.
  for (const Case& c : {Case{"17.0", "17.0", 0}, Case{"17", "17.0.0", 0}, Case{"9.3", "17.0", -1},
                        Case{"10.0", "9.9", 1}, Case{"17.0.1", "17.0", 1}, Case{"16.4", "17.0", -1}})
    EXPECT_EQ(foundation::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

class ConfigTest : public IsolatedHome {};

TEST_F(ConfigTest, FileValuesAreOverriddenByEnvironment) {
  // The host line has spaces around the equals sign and at its end, and the value must come back
  // without them.
  writeText(foundation::configHome() / "orvane.conf",
            "# endpoints\nsync.host = https://sync.example.test \nsystem.version=16.2\n");
  EXPECT_EQ(foundation::configValue("sync.host"), "https://sync.example.test");
  EXPECT_EQ(foundation::systemVersion(), "16.2");
  EXPECT_FALSE(foundation::systemVersionAtLeast("17.0"));
  // The environment name is the key in upper case with a prefix and an underscore for the dot. It
  // takes effect after the file's 16.2 has already been read, so the answer is not cached.
  setenv("ORVANE_SYSTEM_VERSION", "17.4", 1);
  EXPECT_TRUE(foundation::systemVersionAtLeast("17.0"));
  // The environment belongs to the process, so a value left behind would reach later tests.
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
    // 077 covers the group and other bits; a single one left set would open the directory to other
    // users.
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
  // Set explicitly because the umask would otherwise take bits away from a new directory.
  chmod(shared.c_str(), 0777);
  const fs::path used = foundation::temporaryDirectory();
  EXPECT_NE(used, shared);
  struct stat st {};
  ASSERT_EQ(stat(used.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

namespace {

// A process that makes its temporary directory and a file in it, then ends at once or,
// with `keepRunning`, when `hold` is closed.
struct OtherProcess {
  pid_t pid;
  fs::path dir;
  // The write end of a pipe on which the child waits; closing it lets a running child end.
  int hold;
};

// Returns a pid of -1 if a pipe cannot be made. The caller of a process kept running must close
// hold and then wait for the pid.
OtherProcess otherProcess(bool keepRunning) {
  int report[2], hold[2];
  if (pipe(report) != 0 || pipe(hold) != 0) return {-1, {}, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    // If the child kept its own copy of this write end, its read below would never see the end of
    // the pipe.
    close(hold[1]);
    const std::string dir = foundation::temporaryDirectory().string();
    writeText(fs::path(dir) / "handed-over.png", "png");
    if (write(report[1], dir.data(), dir.size()) < 0) _exit(1);
    close(report[1]);
    char c;
    if (keepRunning && read(hold[0], &c, 1) < 0) _exit(1);
    _exit(0);  // as a crash would: no exit handlers
  }
  // The parent's copy must go as well, or the read loop below would wait forever after the child
  // has closed its own.
  close(report[1]);
  close(hold[0]);
  std::string dir;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) dir.append(buffer, std::size_t(n));
  close(report[0]);
  // Waiting here means that the process has really ended by the time the caller looks at its
  // directory.
  if (!keepRunning) waitpid(pid, nullptr, 0);
  return {pid, dir, hold[1]};
}

void leaveUntouchedFor(const fs::path& path, std::chrono::seconds age) {
  const auto then = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
  const timespec times[2] = {{then, 0}, {then, 0}};
  // Sets access and modification time of the entry itself, without following a symbolic link.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

TEST_F(PathsTest, EachProcessHasATemporaryDirectoryOfItsOwn) {
  const fs::path mine = foundation::temporaryDirectory();
  const fs::path userRoot = home / "tmp" / ("orvane-" + std::to_string(getuid()));
  EXPECT_EQ(mine.parent_path(), userRoot);
  EXPECT_EQ(foundation::temporaryDirectory(), mine);
  struct stat st {};
  ASSERT_EQ(stat(userRoot.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  // The fork happens after this process has its directory, so the child inherits that knowledge
  // and must still make a new one.
  const OtherProcess other = otherProcess(false);
  EXPECT_EQ(other.dir.parent_path(), userRoot);
  EXPECT_NE(other.dir, mine);

  // A directory removed from under the process is made anew.
  fs::remove_all(mine);
  const fs::path renewed = foundation::temporaryDirectory();
  EXPECT_TRUE(fs::is_directory(renewed));
  EXPECT_NE(renewed, mine);

  writeText(renewed / "left.png", "png");
  foundation::removeTemporaryDirectory();
  EXPECT_FALSE(fs::exists(renewed));
  EXPECT_TRUE(fs::exists(other.dir / "handed-over.png")) << "another process's files are never touched";
}

TEST_F(PathsTest, DirectoriesOfEndedProcessesGoAfterTheGracePeriod) {
  setenv("ORVANE_TEMPORARY_GRACE_SECONDS", "60", 1);
  // The children ask for a temporary directory too and so may clear old entries themselves. That
  // is why the ages are set after the three have started.
  const OtherProcess endedLongAgo = otherProcess(false);
  const OtherProcess endedJustNow = otherProcess(false);
  const OtherProcess running = otherProcess(true);
  const fs::path userRoot = endedLongAgo.dir.parent_path();
  // Named after a process that runs (this one), but held by none: a pid says nothing.
  const fs::path reusedPid = userRoot / (std::to_string(getpid()) + "-AbCdEf");
  fs::create_directory(reusedPid);
  const fs::path looseFile = userRoot / "grainTextureHiRes.png";  // as earlier versions left them
  writeText(looseFile, "png");
  // The running process's directory is aged as well, so that its survival is due to the process
  // and not to the grace period.
  for (const fs::path& p : {endedLongAgo.dir, running.dir, reusedPid, looseFile})
    leaveUntouchedFor(p, std::chrono::seconds(120));

  const fs::path mine = foundation::temporaryDirectory();  // this process starts after them

  EXPECT_FALSE(fs::exists(endedLongAgo.dir));
  EXPECT_FALSE(fs::exists(reusedPid));
  EXPECT_FALSE(fs::exists(looseFile));
  EXPECT_TRUE(fs::exists(endedJustNow.dir / "handed-over.png")) << "still within the grace period";
  EXPECT_TRUE(fs::exists(running.dir / "handed-over.png")) << "its process still runs";
  EXPECT_TRUE(fs::is_directory(mine));
  close(running.hold);
  waitpid(running.pid, nullptr, 0);
  unsetenv("ORVANE_TEMPORARY_GRACE_SECONDS");
}

TEST_F(PathsTest, BundleFindsResourcesByNameAndRefusesPaths) {
  writeText(home / "res" / "Tools.txt", "{}");
  // This file exists one level above the bundle, so the lookup through ../ fails because it is
  // refused and not because nothing is there.
  writeText(home / "secret.txt", "{}");
  const foundation::Bundle bundle(home / "res");
  EXPECT_TRUE(bundle.pathForResource("Tools", "txt"));
  EXPECT_FALSE(bundle.pathForResource("Missing", "txt"));
  EXPECT_FALSE(bundle.pathForResource("../secret", "txt"));
  EXPECT_FALSE(bundle.pathForResource("..", ""));
}

TEST_F(PathsTest, DurableWriteReplacesWholeFileAndFailsCleanly) {
  const fs::path file = home / "doc.json";
  // The result is an error, so false means that the write succeeded.
  ASSERT_FALSE(foundation::writeFileDurably(file, "first"));
  ASSERT_FALSE(foundation::writeFileDurably(file, "second"));
  EXPECT_EQ(foundation::readFile(file), "second");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

  // A target whose directory is a plain file cannot be written: an error, no debris.
  writeText(home / "not-a-dir", "x");
  EXPECT_TRUE(foundation::writeFileDurably(home / "not-a-dir" / "doc.json", "x"));
  EXPECT_EQ(foundation::readFile(home / "not-a-dir"), "x");
}
