/*
 * Checks that the preferences file survives reopening, damage, several writers, failed writes and
 * a writer killed in the middle. The tests look at the store from outside, through a second
 * instance over the same file or through the directory's contents, because a value kept in memory
 * would prove nothing about the disk. The last test starts a separate writer program and kills it
 * at varying moments.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "platform/foundation/DurableFile.h"
#include "platform/prefs/PreferencesStore.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeText;

namespace {

// Finds files that the store renamed because it could not read them; an empty result means that
// none was rejected.
std::vector<fs::path> movedAside(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".unreadable-") != std::string::npos) found.push_back(entry.path());
  return found;
}

}  // namespace

TEST(PreferencesStore, ValuesPersistAcrossInstances) {
  TempDir dir;
  const fs::path file = dir / "preferences.json";
  {
    prefs::PreferencesStore store(file);
    EXPECT_EQ(store.get("dateStampKey"), std::nullopt);
    EXPECT_TRUE(store.set("dateStampKey", "NO"));
    // Quotes, a line break and a non-ASCII letter must come through the file's JSON escaping
    // unchanged.
    EXPECT_TRUE(store.set("myEdits", "{\"qelEditCategories\":[]}\n\u00e9"));
    EXPECT_TRUE(store.remove("dateStampKey"));
    EXPECT_TRUE(store.set("appleIdKey", "001234.abcd"));
  }
  // The first store is gone by now, so these values can only come from the file.
  prefs::PreferencesStore reopened(file);
  EXPECT_EQ(reopened.get("dateStampKey"), std::nullopt);
  EXPECT_EQ(reopened.get("myEdits"), "{\"qelEditCategories\":[]}\n\u00e9");
  EXPECT_EQ(reopened.get("appleIdKey"), "001234.abcd");
}

TEST(PreferencesStore, AnUnparseableFileIsMovedAsideAndTheStoreStartsEmpty) {
  // In order: empty, cut off, not JSON, an array at the top, a number where a string belongs, and
  // bytes that are not UTF-8. The fourth and fifth parse as JSON but have the wrong shape, and
  // count as unreadable too.
  const char* damaged[] = {
      "", "{\"myEdits\": \"abc\"", "not json at all", "[\"an\", \"array\"]", "{\"filmCategoryId\": 3}", "\xff\xfe{}"};
  for (const char* content : damaged) {
    TempDir dir;
    const fs::path file = dir / "preferences.json";
    writeText(file, content);
    prefs::PreferencesStore store(file);
    EXPECT_EQ(store.get("myEdits"), std::nullopt) << content;
    const auto aside = movedAside(dir.path());
    ASSERT_EQ(aside.size(), 1u) << content;
    EXPECT_EQ(foundation::readFile(aside[0]), content);  // kept, not lost
    EXPECT_TRUE(store.set("dateStampKey", "YES"));
    EXPECT_EQ(prefs::PreferencesStore(file).get("dateStampKey"), "YES");
  }
}

TEST(PreferencesStore, ChangesByAnotherWriterAreSeenAndNotOverwritten) {
  // Two instances over one file stand for the application and orvane-cli.
  TempDir dir;
  prefs::PreferencesStore app(dir / "preferences.json");
  prefs::PreferencesStore cli(dir / "preferences.json");
  ASSERT_TRUE(app.set("photoExportOptionKey", "95"));
  ASSERT_TRUE(cli.set("videoExportOptionKey", "300"));
  // By now the file holds a key that app did not write. A store that wrote back its own earlier
  // copy would drop the video option here.
  ASSERT_TRUE(app.set("dateStampKey", "NO"));
  EXPECT_EQ(cli.get("photoExportOptionKey"), "95");
  EXPECT_EQ(cli.get("dateStampKey"), "NO");
  EXPECT_EQ(app.get("videoExportOptionKey"), "300");
}

TEST(PreferencesStore, ConcurrentReadModifyWritesKeepEveryChange) {
  TempDir dir;
  prefs::PreferencesStore store(dir / "preferences.json");
  prefs::PreferencesStore other(dir / "preferences.json");
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Two threads share each instance, so the test covers both threads within one store and two
      // stores over one file.
      prefs::PreferencesStore& s = t % 2 ? store : other;
      for (int i = 0; i < kEach; ++i)
        s.update("log", [&](const std::optional<std::string>& current) {
          return std::optional<std::string>(current.value_or("") + "<" + std::to_string(t) + ":" + std::to_string(i) +
                                            ">");
        });
    });
  for (auto& t : threads) t.join();
  // The brackets keep entries apart: without them, 1:2 would also be found inside 1:24.
  const std::string log = prefs::PreferencesStore(dir / "preferences.json").get("log").value_or("");
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i)
      EXPECT_NE(log.find("<" + std::to_string(t) + ":" + std::to_string(i) + ">"), std::string::npos);
}

TEST(PreferencesStore, AFailedWriteReportsAndKeepsTheOldValue) {
  TempDir dir;
  writeText(dir / "blocker", "a file where the store's directory should be");
  prefs::PreferencesStore store(dir / "blocker" / "preferences.json");
  EXPECT_FALSE(store.set("dateStampKey", "NO"));
  // The failed value must not linger in memory either, or the application would show a setting
  // that is lost at the next start.
  EXPECT_EQ(store.get("dateStampKey"), std::nullopt);
}

TEST(PreferencesStore, AWriterKilledMidWriteLeavesAWholeFile) {
  TempDir dir;
  const fs::path file = dir / "preferences.json";
  // A fixed seed repeats the same series of delays on each run with the same library.
  std::mt19937 random(7);
  // The rounds share one file, so a later writer starts from what the killed one left.
  for (int round = 0; round < 5; ++round) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe, which is how its ready message arrives here.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = PREFS_WRITER_CHILD, path = file.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, a child that dies early ends the read below instead of leaving it
    // waiting.
    close(out[1]);
    char ready[6] = {};
    // The child prints after its first counter is written, so from here on the file must hold one,
    // whenever the kill comes.
    ASSERT_EQ(read(out[0], ready, 5), 5);
    close(out[0]);

    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(5, 80)(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Confirms that the signal ended the child, and not an exit of its own before the kill.
    ASSERT_TRUE(WIFSIGNALED(status));

    prefs::PreferencesStore store(file);
    const auto counter = store.get("counter");
    ASSERT_TRUE(counter) << "round " << round;
    // A half-written file would have been moved aside when this store read it.
    EXPECT_TRUE(movedAside(dir.path()).empty()) << "round " << round;
    // The child writes the filler before the counter, so a file with a counter has the full 64 KiB
    // too.
    EXPECT_GE(store.get("filler").value_or("").size(), 64u * 1024);
    EXPECT_GE(std::stol(*counter), 1);
    // The store is still usable for writing after the crash.
    EXPECT_TRUE(store.set("after-crash", std::to_string(round)));
  }
}
