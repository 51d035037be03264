#pragma once
// A main() for the benchmark programs with speed targets: runs the benchmarks as
// benchmark_main does, then holds the measured times against their targets and prints one
// line for each, exiting 1 when one is missed, so that `make bench` fails on a miss. A
// benchmark left out by --benchmark_filter is not checked; one that stopped with an error
// (a missing input file) counts as missed.
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct TimeTarget {
  std::string benchmark;  // the function's name, and "/" and its arguments when it has any
  std::string what;       // the target in words, as bench/README.md states it
  double atMostMs;        // real time per iteration (the median when the benchmark repeats)...
  std::string baseline;   // ...or, when this names another benchmark, at most
  double atMostTimes;     // this many times that one's time
};

inline TimeTarget atMostMs(std::string benchmark, std::string what, double ms) {
  return {std::move(benchmark), std::move(what), ms, {}, 0};
}
inline TimeTarget atMostTimes(std::string benchmark, std::string what, std::string baseline, double times) {
  return {std::move(benchmark), std::move(what), 0, std::move(baseline), times};
}

int runWithTargets(int argc, char** argv, const std::vector<TimeTarget>& targets);

}  // namespace bench_support
