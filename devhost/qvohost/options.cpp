#include "devhost/qvohost/options.h"

#include <cstdint>

#include "devhost/qvohost/numbers.h"

namespace qvohost {
namespace {

struct CommandName {
  const char* name;
  Command command;
};

constexpr CommandName kCommands[] = {
    {"fmtc", Command::kFormatText}, {"fmtn", Command::kFormatNumber},
    {"readc", Command::kReadText},  {"readn", Command::kReadNumber},
    {"info", Command::kInfo},       {"help", Command::kHelp},
    {"check", Command::kCheck},
};

Command command_named(const std::string& name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return c.command;
  }
  throw UsageError("unknown command: " + name);
}

double number_argument(const std::string& what, const std::string& text) {
  auto value = parse_double(text);
  if (!value) throw UsageError("malformed " + what + " argument: " + text);
  return *value;
}

// Options start with "--"; "-" (standard input) and "-3.5" are positional,
// and so is everything after "--".
bool is_option(const std::string& arg) { return arg.starts_with("--"); }

void set_conversion(Options& o, const std::vector<std::string>& pos) {
  if (pos.size() < 3 || pos.size() > 5) {
    throw UsageError(pos[0] + " takes VALUE FORMAT [WIDTH [DECIMALS]]");
  }
  o.value = pos[1];
  o.format = pos[2];
  if (pos.size() > 3) {
    o.width_text = pos[3];
    o.width = number_argument("width", pos[3]);
  }
  if (pos.size() > 4) {
    o.decimals_text = pos[4];
    o.decimals = number_argument("decimals", pos[4]);
  }
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> pos;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || !is_option(a)) {
      pos.push_back(a);
      continue;
    }
    auto operand = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--") {
      options_done = true;
    } else if (a == "--module") {
      o.module = operand();
    } else if (a == "--maxlen") {
      const std::string& text = operand();
      auto n = parse_int(text);
      if (!n || *n < 0 || *n > INT32_MAX) throw UsageError("invalid --maxlen: " + text);
      o.maxlen = *n;
    } else if (a == "--fixed-buffer") {
      o.fixed_buffer = true;
    } else if (a == "--keep-handles") {
      o.keep_handles = true;
    } else if (a == "--locale-routines") {
      o.locale_routines = true;
    } else if (a == "--show") {
      o.show = true;
    } else if (a == "--help") {
      o.command = Command::kHelp;
      return o;
    } else {
      throw UsageError("unknown option: " + a);
    }
  }
  if (pos.empty()) throw UsageError("no command given");
  o.command = command_named(pos[0]);
  switch (o.command) {
    case Command::kHelp:
      break;
    case Command::kInfo:
    case Command::kCheck:
      if (pos.size() > 2) throw UsageError(pos[0] + " takes at most one MODULE");
      if (pos.size() == 2) o.module = pos[1];
      break;
    default:
      set_conversion(o, pos);
  }
  return o;
}

const char* usage_text() {
  return R"(usage: qvohost [OPTIONS] COMMAND ARGS...

Runs the functions of a qvowupif module the way the QVO host does.

Commands:
  fmtc VALUE FORMAT [WIDTH [DECIMALS]]   format text            qvohost fmtc AB '$HEX.'
  fmtn VALUE FORMAT [WIDTH [DECIMALS]]   format a number        qvohost fmtn 3.14159 F8.2
  readc VALUE INFORMAT [WIDTH [DECIMALS]] read text             qvohost readc 4142 '$HEX4.'
  readn VALUE INFORMAT [WIDTH [DECIMALS]] read a number         qvohost readn ' 12.5' F8.
  info [MODULE]                          show the module's image block, entry list,
                                         descriptor and version record
  check [MODULE]                         run known-answer checks; exit 1 if one fails
A VALUE of - reads standard input: one value a line, one result a line. A line
that fails is reported on standard error with its number and gives an empty line.
A value may be at most 2147483647 bytes long.

Options:
  --module PATH       the module to load (a PATH without / is in the current
                      folder); without it: $QVO_MODULE when set, else
                      qvowupif.so beside this command when there, else
                      qvowupif.so in the installed module folder, which is
                      )" QVO_MODULE_FROM_BIN R"( from this command's folder
  --maxlen N          the longest result accepted (default 32767)
  --fixed-buffer      a result area of maxlen bytes with no pool behind it
  --keep-handles      call mode other than "x": formats are not released per call
  --locale-routines   case translation through the host's routines, not tables
  --show              print the result in brackets, with the status
  --help              this text

Exit status: 0 done; 1 an argument or value was refused (streaming: some line
failed, or standard input could not be read), the results could not be
written, or the run failed otherwise (no memory, or no version routine for
info); 2 the command line is wrong; 3 the module could not be loaded.
)";
}

}  // namespace qvohost
