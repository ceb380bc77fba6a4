// While a module loads into qvohost itself, what it does that would end the
// run unseen, or mix into the results, is dealt with: a fatal signal (the
// dynamic loader or the module's start-up code crashing) and a call of
// exit() end the run with one line on standard error and exit status 3, and
// what the module prints on standard output goes to standard error. All is
// as before once the guard ends. It costs a few system calls: the commands
// that load without a trial hold one too.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "devhost/qvohost/exit_codes.h"

namespace qvohost {

class LoadGuard {
 public:
  // `path`: the module as the messages name it. One guard at a time.
  explicit LoadGuard(const std::string& path);
  ~LoadGuard();
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

  // The line said for `signal` or for exit(status), written whole by one write(2).
  [[nodiscard]] const std::string& crash_message(int signal) const;
  [[nodiscard]] std::string exit_message(int status) const;

 private:
  struct Caught {
    int signal;
    std::string message;
    struct sigaction before;
  };

  void divert_standard_output();
  void restore_standard_output() const;

  std::string shown_;  // the path, quoted
  std::vector<Caught> caught_;
  stack_t stack_before_{};
  int standard_output_ = -1;  // the one before, while standard error stands in
  bool output_error_before_ = false;
};

// Runs `load` (which returns what it loaded) under a LoadGuard for `path`.
template <typename Load>
auto guarded_load(const std::string& path, Load load) {
  const LoadGuard guard(path);
  return load();
}

}  // namespace qvohost
