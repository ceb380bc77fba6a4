// Command line of qvohost.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvohost {

enum class Command { kFormatText, kFormatNumber, kReadText, kReadNumber, kInfo, kHelp };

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

Options parse_options(const std::vector<std::string>& args);
const char* usage_text();

}  // namespace qvohost
