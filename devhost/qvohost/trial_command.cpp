#include "devhost/qvohost/trial_command.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

// The longest limit taken, far beyond any load, so that the clock cannot overflow.
constexpr double kMostSeconds = 1e6;

bool same_file(const char* a, const char* b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The running program, by the path /proc gives (which valgrind gives as the
// program it runs, where /proc/self/exe itself would start valgrind). When
// that is a program loader qvohost was started through (the dynamic loader
// run as a command), it is the path qvohost was started as that names it
// (AT_EXECFN): the trial is started through the loader in the same way.
std::vector<std::string> own_program() {
  std::string self(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {"/proc/self/exe"};
  self.resize(static_cast<size_t>(n));
  const auto* started_as = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (started_as != nullptr && !same_file(self.c_str(), started_as) &&
      access(started_as, X_OK) == 0) {
    return {self, started_as};
  }
  return {self};
}

std::chrono::milliseconds time_limit() {
  const char* text = std::getenv("QVO_TRIAL_TIMEOUT");
  if (text == nullptr || *text == '\0') return std::chrono::seconds(kTrialSeconds);
  double seconds = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto [stop, error] = std::from_chars(text, end, seconds);
  if (error != std::errc() || stop != end || !(seconds > 0)) {
    throw std::runtime_error("$QVO_TRIAL_TIMEOUT " + quoted(text) +
                             " is not a number of seconds above 0");
  }
  const double ms = std::min(seconds, kMostSeconds) * 1000;
  return std::chrono::milliseconds(std::max<int64_t>(1, static_cast<int64_t>(ms)));
}

}  // namespace

devhost::ProbeCommand trial_command(const std::string& path) {
  devhost::ProbeCommand probe;
  probe.argv = own_program();
  probe.argv.emplace_back(kProbeArgument);
  probe.limit = time_limit();
  probe.without_trial = [shown = quoted(path, kWhole)](const std::string& why) {
    (void)std::fprintf(stderr, "qvohost: loading the module %s without a trial: %s\n",
                       shown.c_str(), printable(why).c_str());
  };
  return probe;
}

}  // namespace qvohost
