/*
 * Runs the registered benchmarks and then judges their times against a list of targets, each a
 * fixed limit in milliseconds or a multiple of another benchmark's time. A reporter prints the
 * usual console table and stores the times by benchmark name; the targets look them up after the
 * run. The exit status is 0 only if no target was missed.
 */
#include "bench/BenchTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace bench_support {
namespace {

// The console report, keeping each benchmark's time in milliseconds: the median of the
// repetitions where there are any, else the single run's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double ms = 0;
    bool failed = false;
    std::string error;
  };
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The function and its arguments, without settings such as min_time or iterations.
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      if (run.error_occurred) {
        // The time is stored as 0, so readers must test failed before they use ms.
        results[name] = {0, true, run.error_message};
        continue;
      }
      // Repetitions report their aggregates after the single runs: the median replaces them.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // Later runs of the same name overwrite earlier ones. The adjusted time is per iteration in
      // the run's own unit: 2500 microseconds become 2.5 ms.
      results[name] = {run.GetAdjustedRealTime() * toMilliseconds(run.time_unit), false, {}};
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  static double toMilliseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1;
      case benchmark::kSecond: return 1e3;
    }
    return 1;
  }
};

}  // namespace

int runWithTargets(int argc, char** argv, const std::vector<TimeTarget>& targets) {
  // Initialize takes the library's own flags out of argv; what remains is reported as unrecognised
  // and ends the run.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  int missed = 0;
  std::printf("\n");
  for (const TimeTarget& target : targets) {
    const auto measured = reporter.results.find(target.benchmark);
    // A skipped target counts neither as met nor as missed, so a filter that matches no target
    // returns 0.
    if (measured == reporter.results.end()) continue;  // filtered out
    const auto baseline = target.baseline.empty() ? reporter.results.end() : reporter.results.find(target.baseline);
    std::string figure;
    bool met = false;
    char text[160];
    if (measured->second.failed) {
      figure = "not measured: " + measured->second.error;
    } else if (target.baseline.empty()) {
      std::snprintf(text, sizeof text, "%.1f ms", measured->second.ms);
      figure = text;
      // The limit itself still counts as met.
      met = measured->second.ms <= target.atMostMs;
    } else if (baseline == reporter.results.end() || baseline->second.failed) {
      figure = "not measured: " + target.baseline + " did not run";
    } else {
      std::snprintf(text, sizeof text, "%.1f ms against %.1f ms, %.2fx", measured->second.ms, baseline->second.ms,
                    measured->second.ms / baseline->second.ms);
      figure = text;
      // With atMostTimes 1.5 and a baseline of 20 ms, up to 30 ms is met.
      met = measured->second.ms <= target.atMostTimes * baseline->second.ms;
    }
    std::printf("%s %s (%s)\n", met ? "met:    " : "NOT MET:", target.what.c_str(), figure.c_str());
    // Targets that could not be measured still have met = false and count as missed.
    missed += met ? 0 : 1;
  }
  return missed == 0 ? 0 : 1;
}

}  // namespace bench_support
