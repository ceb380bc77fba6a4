// Runs the registered benchmarks and then prints, for each named pair, the
// ratio of the two benchmarks' real times, with its target when it has one.
//
// With --benchmark_repetitions the median of the repetitions is used.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string label;
  std::string numerator;    // benchmark name, e.g. "BM_Wzstrip/4096"
  std::string denominator;  // benchmark name
  // Target on numerator / denominator: the ratio must be at most this.
  std::optional<double> at_most;
  // Target on numerator / denominator: the ratio must be at least this.
  std::optional<double> at_least;
};

// Initialises Google Benchmark with the command line, runs what the filter
// selects with the console reporter and prints the ratios of the pairs whose
// two benchmarks both ran. Returns the process exit status.
int run_and_report(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace bench
