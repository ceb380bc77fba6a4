// qvohost: runs the four functions of a qvowupif module from the shell, through
// the same path the QVO host takes (see devhost/README.md).

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/loader/probe.h"
#include "devhost/qvohost/bad_values.h"
#include "devhost/qvohost/check.h"
#include "devhost/qvohost/exit_codes.h"
#include "devhost/qvohost/field_stream.h"
#include "devhost/qvohost/info.h"
#include "devhost/qvohost/load_guard.h"
#include "devhost/qvohost/module_path.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/quote.h"
#include "devhost/qvohost/runner.h"
#include "devhost/qvohost/standard_descriptors.h"
#include "devhost/qvohost/stream.h"
#include "devhost/qvohost/trial_command.h"
#include "devhost/qvohost/usage.h"
#include "devhost/qvohost/version.h"

namespace qvohost {
namespace {

// The module's path; without /proc the command's folder, where the module
// is looked for, is unknown.
const std::string& loadable(const ModulePath& module) {
  if (module.path.empty()) {
    throw devhost::LoadError(devhost::LoadError::Kind::kOpenFailed, "", devhost::kNeedsProc);
  }
  return module.path;
}

// 0 when `text`, and all written to standard output before it (std::cout
// included: it writes through stdout), went out; else 1, with the reason.
int write_out(std::string_view text = {}) {
  const int why = write_all(stdout, text);
  if (why == 0) return 0;
  report_write_error(stderr, why);
  return kExitRefused;
}

// info and check, the commands that examine a module, load it first on trial
// (trial_command.h), so that a module that crashes, exits or hangs while it
// loads is reported, exit 3. The trial more than doubles the time a run takes
// to start, so the conversions and --version load directly, where the load
// guard still says a crash (load_guard.h).
devhost::Module examined(const std::string& path, devhost::Host& host) {
  return guarded_load(path, [&] { return devhost::Module(path, host, trial_command(path)); });
}

int run_info(const ModulePath& module_path) {
  devhost::Host host;
  const devhost::Module module = examined(loadable(module_path), host);
  print_info(module, std::cout);
  return write_out();
}

int run_check(const ModulePath& module_path) {
  devhost::Host host;
  const devhost::Module module = examined(loadable(module_path), host);
  return run_checks(module, stdout) ? 0 : kExitRefused;
}

// qvohost's own line comes first, so that it is printed even when the
// module cannot be loaded (that error follows on standard error, exit 3).
// No module file at all is no error of --version: it says where it looked.
int run_version(const ModulePath& module_path) {
  if (write_out(version_line()) != 0) return kExitRefused;
  if (!module_path.path.empty() && !file_exists(module_path.path)) {
    return write_out(missing_module_line(module_path.path, origin_words(module_path.origin)));
  }
  devhost::Host host;
  const std::string& path = loadable(module_path);
  const devhost::Module module = guarded_load(path, [&] { return devhost::Module(path, host); });
  print_module_version(module, std::cout);
  return write_out();
}

// The format, width and decimals are checked once, before any input is read,
// and what the module makes of the width and decimals arguments is said once.
int run_conversion(const Options& o, const ModulePath& module_path) {
  const std::string& path = loadable(module_path);
  Runner runner = guarded_load(path, [&] { return Runner(o, path); });
  std::vector<std::string> notes;
  const Outcome checked = runner.check_arguments(notes);
  for (const std::string& note : notes) (void)std::fprintf(stderr, "qvohost: %s\n", note.c_str());
  if (!checked.ok) {
    if (o.show && o.value != "-") {
      std::string line;
      append_result(line, checked, true, o.zero_terminated ? '\0' : '\n');
      if (write_out(line) != 0) return kExitRefused;
    }
    (void)std::fprintf(stderr, "qvohost: %s\n", checked.message.c_str());
    return kExitRefused;
  }
  if (field_mode(o) && o.value == "-") {
    return stream_fields(runner, field_settings(o), STDIN_FILENO, stdout, stderr);
  }
  if (field_mode(o))
    return convert_fields_operand(runner, field_settings(o), o.value, stdout, stderr);
  if (o.value == "-") {
    return stream_lines(runner,
                        {.show = o.show,
                         .zero_terminated = o.zero_terminated,
                         .header = o.header,
                         .invalid = o.invalid},
                        STDIN_FILENO, stdout, stderr);
  }
  // A single result is printed whole, whatever bytes it holds.
  const Outcome outcome = runner.run(o.value);
  if (outcome.ok || o.show) {
    std::string line;
    append_result(line, outcome, o.show, o.zero_terminated ? '\0' : '\n');
    if (write_out(line) != 0) return kExitRefused;
  }
  const bool bad = !outcome.ok || outcome.cut;
  if (bad && o.invalid != InvalidMode::kIgnore)
    (void)std::fprintf(stderr, "qvohost: %s\n", outcome.message.c_str());
  return single_value_status(o.invalid, bad);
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
        return run_version(module);
      case Command::kInfo:
        return run_info(module);
      case Command::kCheck:
        return run_check(module);
      default:
        return run_conversion(o, module);
    }
  } catch (const devhost::LoadError& e) {
    (void)std::fprintf(stderr, "qvohost: %s\n", load_error_message(e, module.origin).c_str());
    return kExitLoad;
  } catch (const std::bad_alloc&) {
    (void)std::fprintf(stderr, "qvohost: no memory\n");
    return kExitRefused;
  } catch (const std::exception& e) {
    // A module that lacks something besides loading.
    (void)std::fprintf(stderr, "qvohost: %s\n", printable(e.what()).c_str());
    return kExitRefused;
  }
}

}  // namespace
}  // namespace qvohost

int main(int argc, char** argv) {
  // An ignored SIGCHLD, which a parent passes on, would let the system take
  // the trial load's exit status before qvohost could learn it.
  (void)std::signal(SIGCHLD, SIG_DFL);
  if (argc == 2 && argv[1] == qvohost::kProbeArgument) devhost::run_probe();
  return qvohost::run(std::vector<std::string>(argv + 1, argv + argc));
}
