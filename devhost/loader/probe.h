// A load on trial: the module is loaded once in a short-lived process of its
// own before it is loaded for use, so that a module the dynamic loader or the
// module's own start-up code crashes on ends that process, not the caller.
// The trial process does everything a load does (open, check, dlopen, the
// entry-list walk, registration, the version record) and exits. It is started
// with posix_spawn, which is safe in a process with threads, as a program
// that calls run_probe() (probe_trial.h) when given the probe arguments.
//
// The trial says that it started and how its load ended (probe_report.h);
// the caller believes nothing else. A trial that cannot run, or whose end
// cannot be learnt, is no verdict on the module. The caller must not ignore
// SIGCHLD: the system would take the trial's exit status before it could.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace devhost {

struct ProbeCommand {
  // The program that runs run_probe() (probe_trial.h) and its arguments. Empty: no trial,
  // the module is loaded in the calling process only.
  std::vector<std::string> argv;
  // How long the trial may take from its start to its end; then it is
  // killed and the module refused (LoadError kTimedOut).
  std::chrono::milliseconds limit{std::chrono::seconds(10)};
  // Where a trial that cannot run (not started, not a trial, its end not
  // learnt) is said; the module is then loaded without one. Empty: such a
  // trial is a LoadError (kNoTrial).
  std::function<void(const std::string& why)> without_trial;
  [[nodiscard]] bool empty() const { return argv.empty(); }
};

// Runs `probe` on the file at `descriptor_path`, an open file of the module
// checked by the caller and reported as `path`. Returns when the trial load
// succeeded, or could not run and probe.without_trial took that. Throws
// LoadError when it was refused (the trial's own kind and reason), when a
// signal ended it (kCrashed, "loading the module crashed: Segmentation
// fault"), when it ended otherwise before its end (kCrashed),
// when it overran the time limit (kTimedOut), and when it could not run
// (kNoTrial, without probe.without_trial).
void probe_load(const std::string& path, const std::string& descriptor_path,
                const ProbeCommand& probe);

}  // namespace devhost
