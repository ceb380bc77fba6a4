/*
 * Runs the selected Google Benchmark cases through a console reporter that also records each
 * benchmark's real time in nanoseconds, then prints the ratio of the recorded times for each
 * requested pair. Error runs are not recorded. A median aggregate replaces a plain run, and a
 * plain run never replaces a stored median. A pair is left out when either benchmark has no
 * recorded time or the denominator time is not positive. The section heading is printed only
 * before the first ratio that is printed.
 */
#include "bench/ratio_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace bench {
namespace {

// The console reporter that also keeps each benchmark's time in nanoseconds.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) keep(run);
    ConsoleReporter::ReportRuns(runs);
  }

  [[nodiscard]] std::optional<double> nanoseconds(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end()) return std::nullopt;
    return it->second.ns;
  }

 private:
  struct Time {
    double ns;
    bool median;
  };

  // Other aggregates, such as the mean or the standard deviation, are dropped. Among plain runs of
  // one name, each later run overwrites the earlier one.
  void keep(const Run& run) {
    if (run.error_occurred) return;
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") return;
    const std::string name = run.run_name.str();
    auto it = times_.find(name);
    if (it != times_.end() && it->second.median && !median) return;
    // The adjusted time is in run.time_unit, so dividing by the unit's multiplier gives seconds.
    // For example, 2.5 in milliseconds gives 2.5 * 1e9 / 1e3 = 2,500,000 ns.
    const double ns =
        run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    times_[name] = Time{ns, median};
  }

  std::map<std::string, Time> times_;
};

// With no target the verdict is empty, so the printed line ends at the value.
const char* verdict(const Ratio& r, double value) {
  if (!r.at_most && !r.at_least) return "";
  const bool ok = (!r.at_most || value <= *r.at_most) && (!r.at_least || value >= *r.at_least);
  return ok ? "  target met" : "  target MISSED";
}

void print_ratio(const Ratio& r, double value) {
  char target[48] = "";
  if (r.at_most) std::snprintf(target, sizeof target, " (target <= %.2f)", *r.at_most);
  if (r.at_least) std::snprintf(target, sizeof target, " (target >= %.2f)", *r.at_least);
  std::printf("%-44s %8.3f%s%s\n", r.label.c_str(), value, target, verdict(r, value));
}

}  // namespace

int run_and_report(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  // Arguments left over after Initialize has taken its flags end the program with status 1, before
  // anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool header = false;
  for (const Ratio& r : ratios) {
    const auto num = reporter.nanoseconds(r.numerator);
    const auto den = reporter.nanoseconds(r.denominator);
    // A benchmark the filter excluded, or one whose runs all failed, has no time. Skipping a
    // denominator of zero also avoids a division by zero.
    if (!num || !den || *den <= 0) continue;
    if (!header) {
      std::printf("\nRatios of real time\n");
      header = true;
    }
    print_ratio(r, *num / *den);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace bench
