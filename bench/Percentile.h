// The p-quantile (0..1) of a sample, shared by the load clients; reorders the sample.
#ifndef BENCH_PERCENTILE_H_
#define BENCH_PERCENTILE_H_

#include <algorithm>
#include <vector>

inline double percentile(std::vector<double>& v, double p) {
  if (v.empty())
    return 0;
  std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
  std::nth_element(v.begin(), v.begin() + i, v.end());
  return v[i];
}

#endif  // BENCH_PERCENTILE_H_
