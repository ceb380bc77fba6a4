// The four call paths through the loaded module against the same resolution
// and conversion made straight in the format engine. Prints each ratio
// module path / direct path. QVO_MODULE overrides the module's path.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/call_paths.h"
#include "bench/ratio_report.h"

namespace {

bench::CallPaths& paths() {
  static auto* made = new bench::CallPaths(std::getenv("QVO_MODULE"));
  return *made;
}

void BM_Module(benchmark::State& state, bench::Path path) {
  bench::CallPaths& p = paths();
  for (auto _ : state) benchmark::DoNotOptimize(p.module_call(path));
}

void BM_Direct(benchmark::State& state, bench::Path path) {
  bench::CallPaths& p = paths();
  for (auto _ : state) benchmark::DoNotOptimize(p.direct_call(path));
}

// Both ways must give the same result, or the comparison means nothing.
bool results_agree() {
  bench::CallPaths& p = paths();
  bool ok = true;
  for (bench::Path path : bench::kAllPaths) {
    const int m = p.module_call(path);
    const int d = p.direct_call(path);
    const std::string mr = p.module_result(path);
    const std::string dr = p.direct_result(path);
    if (m != 0 || d != 0 || mr != dr) {
      std::fprintf(stderr, "%s: module status %d [%s], direct status %d [%s]\n",
                   bench::path_label(path), m, mr.c_str(), d, dr.c_str());
      ok = false;
    }
  }
  return ok;
}

std::vector<bench::Ratio> register_paths() {
  std::vector<bench::Ratio> ratios;
  for (bench::Path path : bench::kAllPaths) {
    const std::string key = bench::path_key(path);
    benchmark::RegisterBenchmark(("module/" + key).c_str(), BM_Module, path);
    benchmark::RegisterBenchmark(("direct/" + key).c_str(), BM_Direct, path);
    ratios.push_back({std::string("module / direct, ") + bench::path_label(path), "module/" + key,
                      "direct/" + key, std::nullopt, std::nullopt});
  }
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  if (!results_agree()) return 1;
  return bench::run_and_report(argc, argv, register_paths());
}
