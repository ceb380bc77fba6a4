#include "devhost/qvohost/load_guard.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devhost/qvohost/quote.h"
#include "devhost/runtime/system_calls.h"

namespace qvohost {
namespace {

// The signals that end a process for a fault in the code it runs.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

std::atomic<const LoadGuard*> active{nullptr};

// A stack for the handler, so that a module that overflows its own still gets a word.
alignas(16) char handler_stack[65536];

// Only async-signal-safe calls: the message was made before.
void on_fatal_signal(int signal) {
  if (const LoadGuard* guard = active.load())
    (void)devhost::write_fully(STDERR_FILENO, guard->crash_message(signal));
  _exit(kExitLoad);
}

void on_exit_call(int status, void* /*unused*/) {
  const LoadGuard* guard = active.load();
  if (guard == nullptr) return;
  (void)devhost::write_fully(STDERR_FILENO, guard->exit_message(status));
  _exit(kExitLoad);
}

}  // namespace

LoadGuard::LoadGuard(const std::string& path) : shown_(quoted(path, kWhole)) {
  // Once for the run: on_exit handlers cannot be taken back.
  static const bool exit_watched = on_exit(on_exit_call, nullptr) == 0;
  (void)exit_watched;
  for (const int signal : kFatalSignals) {
    const char* name = sigdescr_np(signal);
    caught_.push_back(
        {signal, "qvohost: loading the module " + shown_ + " crashed: " + name + "\n", {}});
  }
  active.store(this);
  const stack_t stack{handler_stack, 0, sizeof handler_stack};
  (void)sigaltstack(&stack, &stack_before_);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (Caught& c : caught_) (void)sigaction(c.signal, &action, &c.before);
  divert_standard_output();
}

LoadGuard::~LoadGuard() {
  restore_standard_output();
  for (const Caught& c : caught_) (void)sigaction(c.signal, &c.before, nullptr);
  (void)sigaltstack(&stack_before_, nullptr);
  active.store(nullptr);
}

const std::string& LoadGuard::crash_message(int signal) const {
  for (const Caught& c : caught_) {
    if (c.signal == signal) return c.message;
  }
  return caught_.front().message;
}

std::string LoadGuard::exit_message(int status) const {
  return "qvohost: loading the module " + shown_ + " ended the run: the module called exit(" +
         std::to_string(status) + ")\n";
}

// What qvohost wrote before goes out first, to standard output.
void LoadGuard::divert_standard_output() {
  (void)std::fflush(stdout);
  output_error_before_ = std::ferror(stdout) != 0;
  standard_output_ = devhost::copy_above_standard(STDOUT_FILENO);
  if (standard_output_ >= 0) (void)dup2(STDERR_FILENO, STDOUT_FILENO);
}

// What the module left in stdout's buffer goes out to standard error; a
// failure there is no failure of qvohost's own output.
void LoadGuard::restore_standard_output() const {
  (void)std::fflush(stdout);
  if (!output_error_before_) std::clearerr(stdout);
  if (standard_output_ < 0) return;
  (void)dup2(standard_output_, STDOUT_FILENO);
  close(standard_output_);
}

}  // namespace qvohost
