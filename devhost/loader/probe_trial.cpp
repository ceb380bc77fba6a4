#include "devhost/loader/probe_trial.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>

#include "devhost/loader/loader.h"
#include "devhost/loader/probe_report.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/system_calls.h"

namespace devhost {
namespace {

// The trial process reads the module through its standard input, the open
// file the caller checked, so that no rename can give it another file.
constexpr char kTrialFile[] = "/proc/self/fd/0";

// Standard output becomes /dev/null, or where there is none a copy of the
// module file's read-only descriptor, on which every write fails: either
// way what the module prints goes nowhere. False when neither can be had.
bool drop_standard_output() {
  int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) sink = copy_above_standard(STDIN_FILENO);
  if (sink < 0) return false;
  const bool placed = dup2(sink, STDOUT_FILENO) == STDOUT_FILENO;
  close(sink);
  return placed;
}

probe_report::End load_on_trial() {
  using Outcome = probe_report::End::Outcome;
  try {
    Host host;
    const Module module(kTrialFile, host);
    try {
      (void)module.version();
    } catch (const std::exception&) {
      // Loading does not need the record; the caller finds its faults if it asks.
    }
    return {};
  } catch (const LoadError& e) {
    return {Outcome::kRefused, static_cast<int>(e.kind()), e.reason()};
  } catch (const std::exception& e) {
    return {Outcome::kFailed, 0, e.what()};  // no memory left
  }
}

}  // namespace

void run_probe() {
  // Ends with the thread that started it, so that a trial never outlives qvohost.
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int report = copy_above_standard(STDOUT_FILENO);
  // A caller that ended before the line above has closed its end of the
  // pipe: the greeting fails, and the trial ends.
  if (report < 0 || !drop_standard_output() || !write_fully(report, probe_report::kGreeting)) {
    _exit(1);
  }
  const std::string end = probe_report::encode(load_on_trial());
  // The end of the report is the end of the trial: nothing that runs at exit
  // (the module's handlers among them) can make a trial that sent it fail or hang.
  _exit(write_fully(report, end) ? 0 : 1);
}

}  // namespace devhost
