#include "devhost/qvohost/options.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "devhost/qvohost/numbers.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

// What the command line asks for, as it is read.
struct Parse {
  Options options;
  std::optional<Command> only;  // --help or --version: nothing else is run
};

// The commands, in the order --help lists them. `take_operands` checks and
// stores the operands after the command's name (pos[0]); null: it takes any
// and uses none.
struct CommandSpec {
  const char* name;
  Command command;
  const char* operands;  // as --help shows them
  const char* summary;   // lines after the first are indented under it
  void (*take_operands)(Options&, const std::vector<std::string>& pos, const CommandSpec&);
};

// Options, in the order --help lists them.
struct OptionSpec {
  char short_name;         // '\0': long form only
  const char* long_name;   // without the leading "--"
  const char* value_name;  // null: the option takes no value
  const char* summary;
  void (*apply)(Parse&, const std::string& value);
};

double number_argument(const std::string& what, const std::string& text) {
  auto value = parse_double(text);
  if (!value)
    throw UsageError("malformed " + what + " argument " + quoted(text) + ": not a number");
  return *value;
}

void take_conversion(Options& o, const std::vector<std::string>& pos, const CommandSpec& spec) {
  if (pos.size() < 3 || pos.size() > 5) {
    throw UsageError(std::string(spec.name) + " takes " + spec.operands);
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

// info and check: an optional MODULE, in place of --module.
void take_module(Options& o, const std::vector<std::string>& pos, const CommandSpec& spec) {
  if (pos.size() > 2) throw UsageError(std::string(spec.name) + " takes at most one MODULE");
  if (pos.size() == 2) o.module = pos[1];
}

constexpr CommandSpec kCommands[] = {
    {"fmtc", Command::kFormatText, "VALUE FORMAT [WIDTH [DECIMALS]]", "format text",
     take_conversion},
    {"fmtn", Command::kFormatNumber, "VALUE FORMAT [WIDTH [DECIMALS]]", "format a number",
     take_conversion},
    {"readc", Command::kReadText, "VALUE INFORMAT [WIDTH [DECIMALS]]", "read text",
     take_conversion},
    {"readn", Command::kReadNumber, "VALUE INFORMAT [WIDTH [DECIMALS]]", "read a number",
     take_conversion},
    {"info", Command::kInfo, "[MODULE]",
     "show the module's build ID, digest,\n"
     "image block, entry list, descriptor\n"
     "and version record",
     take_module},
    {"check", Command::kCheck, "[MODULE]", "run the known-answer checks; exit 1\nwhen one fails",
     take_module},
    {"help", Command::kHelp, "", "print this text", nullptr},
};

void set_maxlen(Parse& p, const std::string& text) {
  auto n = parse_int(text);
  if (!n || *n < 0 || *n > INT32_MAX)
    throw UsageError("invalid --maxlen " + quoted(text) +
                     ": not a whole number from 0 to 2147483647");
  p.options.maxlen = *n;
}

void set_module(Parse& p, const std::string& path) {
  if (path.empty()) throw UsageError("--module needs a PATH, not an empty one");
  p.options.module = path;
}

constexpr OptionSpec kOptions[] = {
    {'h', "help", nullptr, "print this text and exit",
     [](Parse& p, const std::string&) { p.only = Command::kHelp; }},
    {'\0', "version", nullptr,
     "print qvohost's version, then the module's release\n"
     "and GNU build ID (exit 3 when the module cannot be\n"
     "loaded)",
     [](Parse& p, const std::string&) { p.only = Command::kVersion; }},
    {'\0', "module", "PATH",
     "the module to load (a PATH without / is in the\n"
     "current folder); without it: $QVO_MODULE when set,\n"
     "else qvowupif.so beside this command when there,\n"
     "else qvowupif.so in the installed module folder,\n" QVO_MODULE_FROM_BIN
     " from this command's folder",
     set_module},
    {'\0', "maxlen", "N", "the longest result accepted (default 32767)", set_maxlen},
    {'z', "zero-terminated", nullptr, "values and results end with a NUL, not a newline",
     [](Parse& p, const std::string&) { p.options.zero_terminated = true; }},
    {'\0', "fixed-buffer", nullptr, "a result area of maxlen bytes with no pool behind it",
     [](Parse& p, const std::string&) { p.options.fixed_buffer = true; }},
    {'\0', "keep-handles", nullptr,
     "call mode other than \"x\": formats are not released\n"
     "per call",
     [](Parse& p, const std::string&) { p.options.keep_handles = true; }},
    {'\0', "locale-routines", nullptr,
     "case translation through the host's routines, not\n"
     "tables",
     [](Parse& p, const std::string&) { p.options.locale_routines = true; }},
    {'\0', "show", nullptr, "print the result in brackets, with the status",
     [](Parse& p, const std::string&) { p.options.show = true; }},
};

const OptionSpec* long_option(std::string_view name) {
  for (const auto& o : kOptions) {
    if (name == o.long_name) return &o;
  }
  return nullptr;
}

const OptionSpec* short_option(char name) {
  for (const auto& o : kOptions) {
    if (o.short_name != '\0' && name == o.short_name) return &o;
  }
  return nullptr;
}

// "-" followed only by letters of short options ("-z", "-hz"). Any other
// argument that starts with one "-" ("-", "-1.5", "-abc") is an operand.
bool is_short_options(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
  for (size_t i = 1; i < arg.size(); ++i) {
    if (short_option(arg[i]) == nullptr) return false;
  }
  return true;
}

const CommandSpec& command_named(const std::string& name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return c;
  }
  throw UsageError("unknown command " + quoted(name));
}

// Reads "--name", "--name=value" or "--name value" at args[i]; moves i past
// a value taken from the next argument.
void take_long_option(Parse& p, const std::vector<std::string>& args, size_t& i) {
  const std::string& arg = args[i];
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const OptionSpec* spec = long_option(name);
  if (spec == nullptr) {
    throw UsageError("unknown option " + quoted("--" + name) +
                     ": a value that begins with - goes after --");
  }
  if (spec->value_name == nullptr) {
    if (eq != std::string::npos) throw UsageError("--" + name + " takes no value");
    spec->apply(p, "");
    return;
  }
  if (eq != std::string::npos) {
    spec->apply(p, arg.substr(eq + 1));
    return;
  }
  if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
  spec->apply(p, args[++i]);
}

// Appends `summary` from column `column`, its later lines indented to it.
void append_summary(std::string& out, std::string_view summary, size_t column) {
  size_t start = 0;
  while (true) {
    const size_t end = summary.find('\n', start);
    out.append(summary.substr(start, end - start));
    out += '\n';
    if (end == std::string_view::npos) return;
    out.append(column, ' ');
    start = end + 1;
  }
}

void append_column(std::string& out, const std::string& left, std::string_view summary,
                   size_t column) {
  out += left;
  out.append(left.size() < column ? column - left.size() : 1, ' ');
  append_summary(out, summary, column);
}

std::string commands_text() {
  constexpr size_t kColumn = 43;
  std::string out = "Commands:\n";
  for (const auto& c : kCommands) {
    std::string left = std::string("  ") + c.name;
    if (*c.operands != '\0') left += std::string(" ") + c.operands;
    append_column(out, left, c.summary, kColumn);
  }
  return out;
}

std::string options_text() {
  constexpr size_t kColumn = 27;
  std::string out = "Options:\n";
  for (const auto& o : kOptions) {
    std::string left = o.short_name != '\0' ? std::string("  -") + o.short_name + ", " : "      ";
    left += std::string("--") + o.long_name;
    if (o.value_name != nullptr) left += std::string("=") + o.value_name;
    append_column(out, left, o.summary, kColumn);
  }
  append_column(out, "  --",
                "end the options: later arguments are operands,\neven when they begin with -",
                kColumn);
  return out;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Parse p;
  std::vector<std::string> pos;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options_done || (!a.starts_with("--") && !is_short_options(a))) {
      pos.push_back(a);
    } else if (a == "--") {
      options_done = true;
    } else if (a.starts_with("--")) {
      take_long_option(p, args, i);
    } else {
      for (size_t k = 1; k < a.size(); ++k) short_option(a[k])->apply(p, "");
    }
  }
  if (p.only) {
    p.options.command = *p.only;
    return p.options;
  }
  if (pos.empty()) throw UsageError("no command given");
  const CommandSpec& spec = command_named(pos[0]);
  p.options.command = spec.command;
  if (spec.take_operands != nullptr) spec.take_operands(p.options, pos, spec);
  return p.options;
}

std::string usage_text() {
  std::string text =
      "usage: qvohost [OPTION]... COMMAND [ARG]...\n"
      "Runs the functions of a qvowupif module the way the QVO host does.\n\n";
  text += commands_text();
  text += "\n";
  text += options_text();
  text += R"(
--module PATH and --maxlen N work as well. An argument that begins with a
single - and is no option (-, -1.5) is an operand.

A VALUE of - reads standard input: one value a line, one result a line. A CR
right before the newline is dropped. A line that fails is reported on standard
error with its number and gives an empty line; the stream goes on. A value
longer than 2147483647 bytes is refused (a line: while it is read). A result
that holds a newline fails: use -z. With -z values and results end with a NUL,
no CR is dropped, and a result that holds a NUL fails. Results are written
whenever no more input is waiting, so a program that writes a value and waits
for its result gets it. A read or write error ends the stream, with the
system's reason; a closed standard input, output or error stays closed.

A result cut to --maxlen, or a value an informat reads only in part, is still
printed, with a warning on standard error (with the line number when
streaming): the full and the accepted length, and what to change (--maxlen, or
a width in the name). It counts as a failed value.

Examples:
  qvohost fmtc AB '$HEX4.'            # 4142
  qvohost fmtc AB '$HEX.'             # 41: no width, as many digits as bytes
  qvohost fmtn 3.14159 F8.2           #     3.14
  qvohost readc 4142 '$HEX4.'         # AB
  qvohost readn ' 12.5' F8.           # 12.5
  qvohost fmtc -- --abc '$CHAR'       # --abc
  printf '1.5\n2.25\n' | qvohost fmtn - 10.2

Exit status: 0 done; 1 a check failed, a value or argument was refused or a
result was cut (streaming: some line failed or was cut, standard input could
not be read, or a refused argument stopped the stream), the results could not
be written, or the run failed otherwise; 2 the command line is wrong; 3 the
module could not be loaded.
)";
  return text;
}

}  // namespace qvohost
