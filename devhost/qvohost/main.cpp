// qvohost: runs the four functions of a qvowupif module from the shell, through
// the same path the QVO host takes (see devhost/README.md).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/qvohost/check.h"
#include "devhost/qvohost/info.h"
#include "devhost/qvohost/module_path.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/runner.h"
#include "devhost/qvohost/standard_descriptors.h"
#include "devhost/qvohost/stream.h"
#include "devhost/qvohost/version.h"

namespace qvohost {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLoad = 3;

// 0 when `text`, and all written to standard output before it (std::cout
// included: it writes through stdout), went out; else 1, with the reason.
int write_out(std::string_view text = {}) {
  const int why = write_all(stdout, text);
  if (why == 0) return 0;
  report_write_error(stderr, why);
  return kExitRefused;
}

int run_info(const std::string& module_path) {
  devhost::Host host;
  const devhost::Module module(module_path, host);
  print_info(module, std::cout);
  return write_out();
}

// qvohost's own line comes first, so that it is printed even when the
// module cannot be loaded (that error follows on standard error, exit 3).
int run_version(const std::string& module_path) {
  if (write_out(version_line()) != 0) return kExitRefused;
  devhost::Host host;
  const devhost::Module module(module_path, host);
  print_module_version(module, std::cout);
  return write_out();
}

int run_conversion(const Options& o, const std::string& module_path) {
  Runner runner(o, module_path);
  if (o.value == "-") {
    return stream_lines(runner, {.show = o.show, .zero_terminated = o.zero_terminated},
                        STDIN_FILENO, stdout, stderr);
  }
  // A single result is printed whole, whatever bytes it holds.
  const Outcome outcome = runner.run(o.value);
  if (outcome.ok || o.show) {
    std::string line;
    append_result(line, outcome, o.show, o.zero_terminated ? '\0' : '\n');
    if (write_out(line) != 0) return kExitRefused;
  }
  if (!outcome.ok || outcome.cut)
    (void)std::fprintf(stderr, "qvohost: %s\n", outcome.message.c_str());
  return outcome.ok && !outcome.cut ? 0 : kExitRefused;
}

int run(const std::vector<std::string>& args) {
  if (!hold_closed_standard_descriptors()) {
    (void)std::fprintf(stderr, "qvohost: cannot hold a closed standard descriptor: %s\n",
                       std::strerror(errno));
    return kExitRefused;
  }
  Options o;
  try {
    o = parse_options(args);
  } catch (const UsageError& e) {
    (void)std::fprintf(stderr, "qvohost: %s\n(qvohost --help lists the commands and options)\n",
                       e.what());
    return kExitUsage;
  }
  const ModulePath module = find_module(o.module);
  try {
    switch (o.command) {
      case Command::kHelp:
        return write_out(usage_text());
      case Command::kVersion:
        return run_version(module.path);
      case Command::kInfo:
        return run_info(module.path);
      case Command::kCheck:
        return run_checks(module.path, stdout) ? 0 : kExitRefused;
      default:
        return run_conversion(o, module.path);
    }
  } catch (const devhost::LoadError& e) {
    (void)std::fprintf(stderr, "qvohost: %s\n", load_error_message(e, module.origin).c_str());
    return kExitLoad;
  } catch (const std::exception& e) {
    // A module that lacks something besides loading, or no memory left.
    (void)std::fprintf(stderr, "qvohost: %s\n", e.what());
    return kExitRefused;
  }
}

}  // namespace
}  // namespace qvohost

int main(int argc, char** argv) {
  return qvohost::run(std::vector<std::string>(argv + 1, argv + argc));
}
