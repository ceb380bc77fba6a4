// Command line of qvohost.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devhost/qvohost/field_list.h"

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

// --invalid: what a value that fails or is cut does to the run.
enum class InvalidMode {
  kFail,    // said; the run goes on; exit 1
  kAbort,   // said; the run stops there; exit 1
  kWarn,    // said; the run goes on; exit 0
  kIgnore,  // not said; the run goes on; exit 0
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
  InvalidMode invalid = InvalidMode::kFail;
  int64_t header = 0;  // lines passed on unchanged before the values
  // Fields (field_stream.h): converted in place when any of these is given.
  std::optional<char> delimiter;  // -d
  bool csv = false;
  std::optional<FieldList> fields;
};

// Whether the values are fields of lines, not whole lines.
inline bool field_mode(const Options& o) { return o.delimiter || o.csv || o.fields; }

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
// What --help and the manual page say of each command and option, from the
// tables that parse them, in their order. `summary` is plain text for
// --help, its lines after the first indented under it; `manual` is roff for
// the manual page, or null where the summary says all.
struct CommandText {
  const char* name;
  const char* operands;  // "VALUE FORMAT [WIDTH [DECIMALS]]"; empty: none
  const char* summary;
  const char* manual;
};
struct OptionText {
  char short_name;         // '\0': long form only
  const char* long_name;   // without the leading "--"; empty for "--" itself
  const char* value_name;  // null: the option takes no value
  bool value_optional;     // --name alone, or --name=value
  const char* summary;
  const char* manual;
};
std::vector<CommandText> command_texts();
std::vector<OptionText> option_texts();  // the last is "--", which ends the options

}  // namespace qvohost
