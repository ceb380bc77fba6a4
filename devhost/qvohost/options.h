// Command line of qvohost.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvohost {

enum class Command {
  kFormatText,
  kFormatNumber,
  kReadText,
  kReadNumber,
  kInfo,
  kCheck,
  kHelp,
  kVersion,
};

struct Options {
  Command command = Command::kHelp;
  std::string value;  // "-" streams standard input
  std::string format;
  std::optional<double> width;
  std::optional<double> decimals;
  std::string width_text;  // as written, for messages
  std::string decimals_text;
  std::string module;  // empty: QVO_MODULE, else beside the executable
  int64_t maxlen = 32767;
  bool fixed_buffer = false;
  bool keep_handles = false;
  bool locale_routines = false;
  bool show = false;
  bool zero_terminated = false;  // -z: values and results end with NUL
};

// A command line that cannot be run; the message says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// GNU style: options and operands in any order; "--" ends the options;
// "-" alone, and any other argument that starts with one "-" and is not a
// short option (-1.5), is an operand. --help and --version ask for nothing
// else, so operands beside them are not checked.
Options parse_options(const std::vector<std::string>& args);
// The --help text; every line fits 80 columns.
std::string usage_text();

}  // namespace qvohost
