// The cost of a durable settings write (two fsyncs) and of a read that checks the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/prefs/PreferencesStore.h"

namespace {

// Each call makes a new directory but not the file in it, so every benchmark run starts with no
// stored settings. The caller removes the parent directory afterwards.
std::filesystem::path benchFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-XXXXXX").string();
  return std::filesystem::path(mkdtemp(pattern.data())) / "preferences.json";
}

}  // namespace

static void BM_PreferencesDurableWrite(benchmark::State& state) {
  const auto file = benchFile();
  prefs::PreferencesStore store(file);
  long i = 0;
  // The counter gives every write a new value, so no iteration stores what is already there.
  for (auto _ : state) store.set("lastCloudToAppSyncDate", std::to_string(++i));
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_PreferencesDurableWrite)->Unit(benchmark::kMicrosecond);

static void BM_PreferencesRead(benchmark::State& state) {
  const auto file = benchFile();
  prefs::PreferencesStore store(file);
  store.set("dateStampKey", "YES");
  // DoNotOptimize keeps the compiler from dropping a read whose result is unused.
  for (auto _ : state) benchmark::DoNotOptimize(store.get("dateStampKey"));
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_PreferencesRead);
