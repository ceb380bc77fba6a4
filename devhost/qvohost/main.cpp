// qvohost: runs the four functions of a qvowupif module from the shell, through
// the same path the QVO host takes (see devhost/README.md).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/loader.h"
#include "devhost/qvohost/info.h"
#include "devhost/qvohost/options.h"
#include "devhost/qvohost/output.h"
#include "devhost/qvohost/runner.h"
#include "devhost/qvohost/stream.h"

namespace qvohost {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLoad = 3;
constexpr char kModuleFile[] = "qvowupif.so";

// The folder of this command, with its final '/', or empty when unknown.
std::string executable_folder() {
  std::string self(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return "";
  self.resize(static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1);
}

// --module, else $QVO_MODULE, else the module beside this command (the build
// tree), else the installed module folder relative to this command. When
// neither file exists the last is named, so the error says where it was looked for.
std::string module_path(const Options& o) {
  if (!o.module.empty()) return o.module;
  if (const char* env = std::getenv("QVO_MODULE"); env != nullptr && *env != '\0') return env;
  const std::string folder = executable_folder();
  std::string beside = folder + kModuleFile;
  if (folder.empty() || std::filesystem::exists(beside)) return beside;
  const std::filesystem::path installed =
      std::filesystem::path(folder) / QVO_MODULE_FROM_BIN / kModuleFile;
  return installed.lexically_normal().string();
}

// A full disk or a closed pipe shows only when the output is flushed.
int write_failed() {
  (void)std::fprintf(stderr, "qvohost: cannot write the results\n");
  return kExitRefused;
}

bool write_out(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

int run_info(const Options& o) {
  devhost::Host host;
  const devhost::Module module(module_path(o), host);
  print_info(module, std::cout);
  return std::cout.flush() ? 0 : write_failed();
}

int run_conversion(const Options& o) {
  Runner runner(o, module_path(o));
  if (o.value == "-") {
    return stream_lines(runner, {.show = o.show, .zero_terminated = o.zero_terminated}, stdin,
                        stdout, stderr);
  }
  // A single result is printed whole, whatever bytes it holds.
  const Outcome outcome = runner.run(o.value);
  if (outcome.ok || o.show) {
    std::string line;
    append_result(line, outcome, o.show, o.zero_terminated ? '\0' : '\n');
    if (!write_out(line)) return write_failed();
  }
  if (!outcome.ok || outcome.cut)
    (void)std::fprintf(stderr, "qvohost: %s\n", outcome.message.c_str());
  return outcome.ok && !outcome.cut ? 0 : kExitRefused;
}

int run(const std::vector<std::string>& args) {
  Options o;
  try {
    o = parse_options(args);
  } catch (const UsageError& e) {
    (void)std::fprintf(stderr, "qvohost: %s\n(qvohost --help lists the commands and options)\n",
                       e.what());
    return kExitUsage;
  }
  try {
    switch (o.command) {
      case Command::kHelp:
        return write_out(usage_text()) ? 0 : write_failed();
      case Command::kInfo:
        return run_info(o);
      default:
        return run_conversion(o);
    }
  } catch (const devhost::LoadError& e) {
    (void)std::fprintf(stderr, "qvohost: cannot load the module: %s\n", e.what());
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
