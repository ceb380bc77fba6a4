// A load on trial: the module is loaded once in a short-lived process of its
// own before it is loaded for use, so that a module the dynamic loader or the
// module's own start-up code crashes on ends that process, not the caller.
// The trial process does everything a load does (open, check, dlopen, the
// entry-list walk, registration, the version record) and exits. It is started
// with posix_spawn, which is safe in a process with threads, as a program
// that calls run_probe() when given the probe arguments.
#pragma once

#include <string>
#include <vector>

namespace devhost {

// The command that runs run_probe(): the program's path and its arguments.
// Empty: no trial, the module is loaded in the calling process only.
struct ProbeCommand {
  std::vector<std::string> argv;
  [[nodiscard]] bool empty() const { return argv.empty(); }
};

// Runs `probe` on the file at `descriptor_path`, an open file of the module
// checked by the caller and reported as `path`. Returns when the trial load
// succeeded; throws LoadError when it was refused (the trial's own kind and
// reason), when a signal ended it (kCrashed, "loading the module crashed the
// system loader: Segmentation fault"), when it ended otherwise (kCrashed) or
// could not be started (kOpenFailed).
void probe_load(const std::string& path, const std::string& descriptor_path,
                const ProbeCommand& probe);

// The trial's side: loads the module on standard input into a host of its
// own, asks for its version record, reports a refusal on standard output for
// probe_load() and returns the exit status (0 when the trial ran to its end).
// Standard output is pointed at /dev/null while the module is loaded, so that
// what the module prints cannot spoil the report.
int run_probe();

}  // namespace devhost
