#include "devhost/loader/probe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "devhost/host.h"
#include "devhost/loader/loader.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

// The trial process reads the module through its standard input, the open
// file the caller checked, so that no rename can give it another file.
constexpr char kTrialFile[] = "/proc/self/fd/0";

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// A descriptor above the standard three, so that placing one descriptor on
// standard input or output in the trial process cannot overwrite another.
Fd above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return Fd(fd);
  const Fd low(fd);
  return Fd(fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

void write_all(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

std::string signal_name(int signal) {
  const char* name = sigdescr_np(signal);
  return name != nullptr ? name : "signal " + std::to_string(signal);
}

// A refusal reported by the trial: its kind's number, a newline, its reason.
[[noreturn]] void rethrow(const std::string& path, const std::string& report) {
  const size_t newline = report.find('\n');
  int kind = -1;
  const char* const end = report.data() + std::min(newline, report.size());
  const auto [stop, error] = std::from_chars(report.data(), end, kind);
  if (newline == std::string::npos || error != std::errc() || stop != end || kind < 0 ||
      kind > static_cast<int>(Kind::kCrashed)) {
    throw LoadError(Kind::kCrashed, path, "the trial load of the module sent an unreadable report");
  }
  throw LoadError(static_cast<Kind>(kind), path, report.substr(newline + 1));
}

void judge(const std::string& path, int status, const std::string& report) {
  if (WIFSIGNALED(status)) {
    throw LoadError(
        Kind::kCrashed, path,
        "loading the module crashed the system loader: " + signal_name(WTERMSIG(status)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    throw LoadError(
        Kind::kCrashed, path,
        "loading the module ended the trial process with exit status " + std::to_string(code));
  }
  if (!report.empty()) rethrow(path, report);
}

}  // namespace

void probe_load(const std::string& path, const std::string& descriptor_path,
                const ProbeCommand& probe) {
  if (probe.empty()) return;
  const auto cannot_start = [&](int error) {
    return LoadError(
        Kind::kOpenFailed, path,
        "cannot start the trial load (" + probe.argv.front() + "): " + std::strerror(error));
  };
  // Asked first, as a spawn that cannot run the program may report it only
  // as the trial's exit status 127.
  if (access(probe.argv.front().c_str(), X_OK) != 0) throw cannot_start(errno);
  const Fd file = above_standard(open(descriptor_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw cannot_start(errno);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw cannot_start(errno);
  const Fd from_trial = above_standard(ends[0]);
  Fd to_parent = above_standard(ends[1]);
  if (from_trial.get() < 0 || to_parent.get() < 0) throw cannot_start(errno);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, file.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, to_parent.get(), STDOUT_FILENO);
  std::vector<std::string> args = probe.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw cannot_start(spawned);
  to_parent.reset();  // so that the read ends when the trial does
  const std::string report = read_all(from_trial.get());
  judge(path, wait_for(pid), report);
}

int run_probe() {
  const Fd report(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  const Fd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (report.get() < 0 || null.get() < 0 || dup2(null.get(), STDOUT_FILENO) < 0) return 1;
  std::string refusal;
  try {
    Host host;
    const Module module(kTrialFile, host);
    try {
      (void)module.version();
    } catch (const std::exception&) {
      // Loading does not need the record; the caller finds its faults if it asks.
    }
  } catch (const LoadError& e) {
    refusal = std::to_string(static_cast<int>(e.kind())) + "\n" + e.reason();
  } catch (const std::exception&) {
    return 1;  // no memory left: the caller says the trial ended early
  }
  write_all(report.get(), refusal);
  return 0;
}

}  // namespace devhost
