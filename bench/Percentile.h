#pragma once
// The share-th quantile of a benchmark's samples (0.5: the median), as the value at that
// rank of the sorted samples; 0 without samples.
#include <algorithm>
#include <vector>

namespace bench_support {

inline double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

}  // namespace bench_support
