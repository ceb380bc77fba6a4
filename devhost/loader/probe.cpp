#include "devhost/loader/probe.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <utility>

#include "devhost/loader/load_error.h"
#include "devhost/loader/probe_report.h"
#include "devhost/runtime/system_calls.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;
using Clock = std::chrono::steady_clock;

// How often a trial that sends nothing is asked whether it has ended: a
// process the module started may hold the report pipe open after the trial
// ended, so the pipe's end does not tell.
constexpr std::chrono::milliseconds kSlice{10};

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
Fd above_standard(int fd) { return Fd(move_above_standard(fd)); }

// Why a trial could not run, to say instead of a verdict on the module.
struct NoTrial {
  std::string why;
};

NoTrial cannot_start(const ProbeCommand& probe, int error) {
  return NoTrial{"cannot start " + probe.argv.front() + ": " + std::strerror(error)};
}

// Starts the trial with the module file on its standard input and the
// report pipe on its standard output; returns its process id.
pid_t spawn(const ProbeCommand& probe, int file, int to_parent) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, file, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, to_parent, STDOUT_FILENO);
  std::vector<std::string> args = probe.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw cannot_start(probe, spawned);
  return pid;
}

// How the trial went, as far as its caller could follow it.
struct Followed {
  std::string report;
  int status = 0;          // from waitpid, unless timed out
  bool timed_out = false;  // killed at the time limit
};

// The trial's wait status; none while it runs (with WNOHANG).
std::optional<int> wait_for(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, options);
    if (got == pid) return status;
    if (got == 0) return std::nullopt;
    if (errno != EINTR) {
      throw NoTrial{std::string("cannot learn how the trial process ended: ") +
                    std::strerror(errno)};
    }
  }
}

// Reads what is there to read without waiting; false at the pipe's end.
bool read_ready(int fd, std::string& report) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read_some(fd, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EAGAIN;
    if (report.size() < probe_report::kGreeting.size() + probe_report::kMostBytes)
      report.append(buffer, static_cast<size_t>(n));
  }
}

// Reads the report up to its end record, and waits for the trial to end,
// until the time limit; a trial still running then is killed.
Followed follow(pid_t pid, int from_trial, Clock::time_point deadline) {
  Followed f;
  bool open = true;
  for (;;) {
    if (probe_report::read(f.report).end) {
      f.status = *wait_for(pid, 0);  // the trial ends the moment it has sent the end
      return f;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      (void)kill(pid, SIGKILL);
      (void)wait_for(pid, 0);
      f.timed_out = true;
      return f;
    }
    pollfd p{open ? from_trial : -1, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min(left, kSlice).count())) > 0) {
      open = read_ready(from_trial, f.report);
      continue;
    }
    if (const std::optional<int> status = wait_for(pid, WNOHANG)) {
      f.status = *status;
      if (open) (void)read_ready(from_trial, f.report);
      return f;
    }
  }
}

std::string signal_name(int signal) {
  const char* name = sigdescr_np(signal);
  return name != nullptr ? name : "signal " + std::to_string(signal);
}

std::string seconds(std::chrono::milliseconds limit) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(limit);
  if (whole == limit)
    return std::to_string(whole.count()) + (whole.count() == 1 ? " second" : " seconds");
  return std::to_string(limit.count()) + " ms";
}

// The verdict on a trial that greeted its caller: a LoadError, unless the
// module loaded and the trial then exited with 0.
void judge(const std::string& path, const Followed& f, const probe_report::Reading& r,
           const ProbeCommand& probe) {
  using Outcome = probe_report::End::Outcome;
  if (f.timed_out) {
    throw LoadError(Kind::kTimedOut, path,
                    "loading the module on trial did not end within " + seconds(probe.limit));
  }
  if (WIFSIGNALED(f.status)) {
    throw LoadError(Kind::kCrashed, path,
                    "loading the module crashed: " + signal_name(WTERMSIG(f.status)));
  }
  if (r.end && r.end->outcome == Outcome::kFailed) {
    throw NoTrial{"the trial process failed: " + r.end->reason};
  }
  const bool known_kind = !r.end || r.end->kind <= static_cast<int>(Kind::kLast);
  if (r.unreadable || !known_kind) {
    throw LoadError(Kind::kCrashed, path, "the trial load of the module sent an unreadable report");
  }
  const int code = WIFEXITED(f.status) ? WEXITSTATUS(f.status) : -1;
  if (!r.end || code != 0) {
    throw LoadError(Kind::kCrashed, path,
                    "loading the module ended the trial process with exit status " +
                        std::to_string(code) + (r.end ? "" : " before the load was over"));
  }
  if (r.end->outcome == Outcome::kRefused) {
    throw LoadError(static_cast<Kind>(r.end->kind), path, r.end->reason);
  }
}

void run_trial(const std::string& path, const std::string& descriptor_path,
               const ProbeCommand& probe) {
  const auto deadline = Clock::now() + probe.limit;
  // Asked first, as a spawn that cannot run the program may report it only
  // as the trial's exit status 127.
  if (access(probe.argv.front().c_str(), X_OK) != 0) throw cannot_start(probe, errno);
  const Fd file = above_standard(open(descriptor_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw cannot_start(probe, errno);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw cannot_start(probe, errno);
  const Fd from_trial = above_standard(ends[0]);
  Fd to_parent = above_standard(ends[1]);
  if (from_trial.get() < 0 || to_parent.get() < 0) throw cannot_start(probe, errno);
  // Read as it comes: the caller also watches the clock and the trial's end.
  if (fcntl(from_trial.get(), F_SETFL, O_NONBLOCK) != 0) throw cannot_start(probe, errno);

  const pid_t pid = spawn(probe, file.get(), to_parent.get());
  to_parent.reset();  // so that the pipe ends when the trial and what it started do
  const Followed f = follow(pid, from_trial.get(), deadline);
  const probe_report::Reading r = probe_report::read(f.report);
  if (!r.greeted) {
    if (f.timed_out)
      throw NoTrial{probe.argv.front() + " did not start within " + seconds(probe.limit)};
    const std::string how = WIFSIGNALED(f.status)
                                ? "a signal ended it: " + signal_name(WTERMSIG(f.status))
                                : "it exited with status " + std::to_string(WEXITSTATUS(f.status));
    throw NoTrial{probe.argv.front() + " ran no trial load (" + how + ")"};
  }
  judge(path, f, r, probe);
}

}  // namespace

void probe_load(const std::string& path, const std::string& descriptor_path,
                const ProbeCommand& probe) {
  if (probe.empty()) return;
  try {
    run_trial(path, descriptor_path, probe);
  } catch (const NoTrial& e) {
    if (!probe.without_trial) {
      throw LoadError(Kind::kNoTrial, path, "the trial load could not run: " + e.why);
    }
    probe.without_trial(e.why);
  }
}

}  // namespace devhost
