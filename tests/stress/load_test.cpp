// Load: eight tasks on eight threads make the same mix of calls through the
// module at once, and each call must come out exactly as it did when made
// alone on one thread; scratch must end where it started and no format
// handle may be left behind on the paths that release it.
//
// One copy of the module per thread. The module keeps the host's GCB in a
// global written once at load, and the current task is the single field
// GCB.task, so one loaded copy serves one host with one current task at a
// time. A real host runs one task per thread through one GCB; the stand-in
// host has no per-thread task switch, so each thread here is a host of its
// own: it copies qvowupif.so to a path of its own (the dynamic loader maps
// one file once, so a second Host is refused the same path) and
// loads that copy into its own Host, GCB and task. The module's code is
// then exercised concurrently with nothing shared but the engine's and the
// stand-in host's read-only tables.
//
// QVO_STRESS_CALLS sets the calls per thread (default 100000); the CMake
// registration lowers it for the AddressSanitizer build, where the same
// count takes several times longer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"
#include "host/status.h"
#include "tests/stress/call_mix.h"

namespace {

namespace fs = std::filesystem;
using stress::CallRecipe;
using stress::CallResult;

constexpr int kThreads = 8;
constexpr size_t kMixSize = 4096;
constexpr uint32_t kSeed = 20261214;

int calls_per_thread() {
  const char* env = std::getenv("QVO_STRESS_CALLS");
  const long n = env != nullptr ? std::strtol(env, nullptr, 10) : 0;
  return n > 0 && n <= 100000000 ? static_cast<int>(n) : 100000;
}

// Copies of the built module under a fresh temporary directory, removed at the end.
class ModuleCopies {
 public:
  ModuleCopies(const fs::path& original, int count) {
    std::string pattern = (fs::temp_directory_path() / "qvo-stress-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    for (int i = 0; i < count; ++i) {
      paths_.push_back(dir_ / ("qvowupif-" + std::to_string(i) + ".so"));
      fs::copy_file(original, paths_.back());
    }
  }
  ModuleCopies(const ModuleCopies&) = delete;
  ModuleCopies& operator=(const ModuleCopies&) = delete;
  ~ModuleCopies() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  [[nodiscard]] std::string path(int i) const { return paths_[static_cast<size_t>(i)].string(); }

 private:
  fs::path dir_;
  std::vector<fs::path> paths_;
};

// The early returns (refused argument, failed enlargement of the result)
// keep a handle the parser resolved; every other call in mode x releases it.
bool releases_handle(const CallRecipe& r, const CallResult& out) {
  const bool refused = out.status == RC_FNC_ARGINVALID && out.marked >= 1;
  return r.mode == kModeRelease && !refused && out.status != RC_FNC_NOMEMORY;
}

struct ThreadReport {
  std::string error;
  long mismatches = 0;
  std::string first_mismatch;
  int live_handles = 0;
  int expected_handles = 0;
  bool scratch_at_start = false;
};

void drive(const std::string& path, const std::vector<CallRecipe>& mix,
           const std::vector<CallResult>& expected, int calls, int thread, std::latch& ready,
           ThreadReport& report) {
  bool arrived = false;
  try {
    devhost::Host host;
    const devhost::Module module(path, host);
    devhost::Task& task = host.own_task();
    stress::MixRunner runner(module, task, mix);
    arrived = true;
    ready.arrive_and_wait();
    for (int i = 0; i < calls; ++i) {
      // Each thread walks the mix in its own order.
      const size_t k =
          (static_cast<size_t>(i) * 7919 + static_cast<size_t>(thread) * 613) % mix.size();
      const CallResult got = runner.run(k);
      report.expected_handles += expected[k].handles_added;
      if (got == expected[k]) continue;
      if (report.mismatches++ == 0) {
        report.first_mismatch = stress::describe(mix[k]) +
                                "\n  alone:  " + stress::describe(expected[k]) +
                                "\n  loaded: " + stress::describe(got);
      }
    }
    report.live_handles = task.live_handles();
    report.scratch_at_start = task.scratch().at_start();
  } catch (const std::exception& e) {
    report.error = e.what();
    if (!arrived) ready.count_down();
  }
}

TEST(Load, EightTasksGiveTheSingleThreadedResults) {
  const std::vector<CallRecipe> mix = stress::make_mix(kMixSize, kSeed);

  std::vector<CallResult> expected;
  {
    devhost::Host host;
    const devhost::Module module(QVO_MODULE_PATH, host);
    stress::MixRunner runner(module, host.own_task(), mix);
    for (size_t k = 0; k < mix.size(); ++k) {
      const CallRecipe& r = mix[k];
      expected.push_back(runner.run(k));
      const CallResult& out = expected.back();
      ASSERT_TRUE(out.scratch_at_mark) << stress::describe(r);
      if (releases_handle(r, out)) ASSERT_EQ(out.handles_added, 0) << stress::describe(r);
    }
  }

  int converted = 0;
  int refused = 0;
  for (const CallResult& out : expected) {
    if (out.status == 0) ++converted;
    if (out.status == RC_FNC_ARGINVALID) ++refused;
  }
  std::printf("mix: %zu calls, %d converted, %d with a marked argument, %d other\n", mix.size(),
              converted, refused, static_cast<int>(mix.size()) - converted - refused);

  const int calls = calls_per_thread();
  const ModuleCopies copies(QVO_MODULE_PATH, kThreads);
  std::vector<ThreadReport> reports(kThreads);
  std::latch ready(kThreads + 1);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(drive, copies.path(t), std::cref(mix), std::cref(expected), calls, t,
                         std::ref(ready), std::ref(reports[static_cast<size_t>(t)]));
  }
  ready.arrive_and_wait();
  const auto start = std::chrono::steady_clock::now();
  for (auto& th : threads) th.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("load: %d threads x %d calls = %lld calls in %.2f s\n", kThreads, calls,
              static_cast<long long>(kThreads) * calls, elapsed.count());

  for (int t = 0; t < kThreads; ++t) {
    const ThreadReport& r = reports[static_cast<size_t>(t)];
    SCOPED_TRACE("thread " + std::to_string(t));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.mismatches, 0) << r.first_mismatch;
    EXPECT_TRUE(r.scratch_at_start);
    EXPECT_EQ(r.live_handles, r.expected_handles);
  }
}

}  // namespace
