#include "devhost/qvohost/options.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "devhost/qvohost/numbers.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

struct OptionSpec;

// What the command line asks for, as it is read.
struct Parse {
  Options options;
  std::optional<Command> only;            // --help or --version: nothing else is run
  std::vector<const OptionSpec*> valued;  // the options given a value so far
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

// Options, in the order --help lists them. The members keep the order the
// table is written in, whatever padding that costs a table of a dozen.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct OptionSpec {
  char short_name;         // '\0': long form only
  const char* long_name;   // without the leading "--"
  const char* value_name;  // null: the option takes no value
  const char* summary;
  void (*apply)(Parse&, const std::string& value);
  bool value_optional = false;  // --name alone, or --name=value; never the next argument
};

double number_argument(const std::string& what, const std::string& text) {
  auto value = parse_argument(text);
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
  if (pos.size() < 2) return;
  if (!o.module.empty()) {
    throw UsageError(std::string(spec.name) + " takes its MODULE or --module, not both");
  }
  o.module = pos[1];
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

void set_delimiter(Parse& p, const std::string& text) {
  if (text.size() != 1) {
    throw UsageError("invalid delimiter " + quoted(text) + ": the delimiter is a single byte");
  }
  p.options.delimiter = text[0];
}

void set_fields(Parse& p, const std::string& text) {
  try {
    p.options.fields = FieldList::parse(text);
  } catch (const std::invalid_argument& e) {
    throw UsageError("invalid --field " + quoted(text) + ": " + e.what());
  }
}

void set_header(Parse& p, const std::string& text) {
  if (text.empty()) {
    p.options.header = 1;
    return;
  }
  auto n = parse_int(text);
  if (!n || *n < 0) {
    throw UsageError("invalid --header " + quoted(text) + ": not a whole number of lines");
  }
  p.options.header = *n;
}

void set_invalid(Parse& p, const std::string& text) {
  static constexpr std::pair<const char*, InvalidMode> kModes[] = {
      {"fail", InvalidMode::kFail},
      {"abort", InvalidMode::kAbort},
      {"warn", InvalidMode::kWarn},
      {"ignore", InvalidMode::kIgnore},
  };
  for (const auto& [name, mode] : kModes) {
    if (text == name) {
      p.options.invalid = mode;
      return;
    }
  }
  throw UsageError("invalid --invalid " + quoted(text) + ": one of fail, abort, warn, ignore");
}

constexpr OptionSpec kOptions[] = {
    {'h', "help", nullptr, "print this text and exit",
     [](Parse& p, const std::string&) { p.only = p.only.value_or(Command::kHelp); }},
    {'\0', "version", nullptr,
     "print qvohost's version, then the module's release\n"
     "and GNU build ID; with no module file, where it was\n"
     "looked for (exit 3 when a module file is there and\n"
     "cannot be loaded)",
     [](Parse& p, const std::string&) { p.only = p.only.value_or(Command::kVersion); }},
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
    {'d', "delimiter", "X",
     "fields are delimited by the byte X (a tab works),\n"
     "not by blanks",
     set_delimiter},
    {'\0', "csv", nullptr,
     "fields as CSV writes them, delimited by commas or\n"
     "by -d: a quoted field may hold delimiters, line ends\n"
     "and quotes (doubled)",
     [](Parse& p, const std::string&) { p.options.csv = true; }},
    {'\0', "field", "FIELDS",
     "convert these fields of each line: N, N-M, N-, -M,\n"
     "lists of them (1,3-5); default 1 with -d or --csv",
     set_fields},
    {'\0', "header", "N", "pass the first N lines (default 1) unchanged", set_header, true},
    {'\0', "invalid", "MODE",
     "what a value that fails or is cut does: fail (said,\n"
     "exit 1; the default), abort (stop there, exit 1),\n"
     "warn (said, exit 0) or ignore (not said, exit 0)",
     set_invalid},
};

// The options whose long name begins with `name`; the one named exactly
// when there is one, as getopt_long takes it.
std::vector<const OptionSpec*> long_options_from(std::string_view name) {
  std::vector<const OptionSpec*> found;
  for (const auto& o : kOptions) {
    if (name == o.long_name) return {&o};
    if (!name.empty() && std::string_view(o.long_name).starts_with(name)) found.push_back(&o);
  }
  return found;
}

const OptionSpec* short_option(char name) {
  for (const auto& o : kOptions) {
    if (o.short_name != '\0' && name == o.short_name) return &o;
  }
  return nullptr;
}

// Edits (a byte put in, left out or changed) that turn a into b.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// "unknown option '--maxln': did you mean --maxlen?" for a near miss of one
// long option; else the hint for a value that begins with -.
std::string unknown_option(const std::string& shown, std::string_view long_name) {
  const std::string message = "unknown option " + quoted(shown);
  for (const auto& o : kOptions) {
    if (!long_name.empty() && edit_distance(long_name, o.long_name) <= 2) {
      return message + ": did you mean --" + o.long_name + "?";
    }
  }
  return message + ": a value that begins with - goes after --";
}

std::string ambiguous_option(const std::string& shown,
                             const std::vector<const OptionSpec*>& found) {
  std::string message = "ambiguous option " + quoted(shown) + ": ";
  for (size_t i = 0; i < found.size(); ++i) {
    if (i > 0) message += i + 1 == found.size() ? " or " : ", ";
    message += std::string("--") + found[i]->long_name;
  }
  return message;
}

// "-" alone and a number ("-5", "-1.5", "-.5", "-1e3", "-inf", and "-5x",
// which then fails as a number) are operands; any other argument that begins
// with one "-" holds short options.
bool is_short_options(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
  const auto second = static_cast<unsigned char>(arg[1]);
  if (std::isdigit(second) != 0 || second == '.') return false;
  return !parse_number_value(arg).has_value();
}

const CommandSpec& command_named(const std::string& name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return c;
  }
  throw UsageError("unknown command " + quoted(name));
}

// Gives the option its value (empty for one that takes none); a value given
// a second time is refused, whatever form either time took.
void apply(Parse& p, const OptionSpec& spec, const std::string& value) {
  if (spec.value_name != nullptr) {
    for (const OptionSpec* given : p.valued) {
      if (given == &spec) throw UsageError(std::string("--") + spec.long_name + " is given twice");
    }
    p.valued.push_back(&spec);
  }
  spec.apply(p, value);
}

// Reads "--name", "--name=value" or "--name value" at args[i], where name
// may be any unambiguous beginning of an option's name; moves i past a value
// taken from the next argument.
void take_long_option(Parse& p, const std::vector<std::string>& args, size_t& i) {
  const std::string& arg = args[i];
  const size_t eq = arg.find('=');
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const auto found = long_options_from(name);
  // "--=x" names no option: it is shown whole, not as the end of options.
  if (found.empty()) throw UsageError(unknown_option(name.empty() ? arg : "--" + name, name));
  if (found.size() > 1) throw UsageError(ambiguous_option("--" + name, found));
  const OptionSpec& spec = *found[0];
  const std::string long_name = std::string("--") + spec.long_name;
  if (spec.value_name == nullptr) {
    if (eq != std::string::npos) throw UsageError(long_name + " takes no value");
    apply(p, spec, "");
  } else if (spec.value_optional && eq == std::string::npos) {
    apply(p, spec, "");
  } else if (eq != std::string::npos) {
    apply(p, spec, arg.substr(eq + 1));
  } else if (i + 1 < args.size()) {
    apply(p, spec, args[++i]);
  } else {
    throw UsageError(long_name + " needs a value");
  }
}

// Reads "-z", "-hz", "-d," or "-d ,": a short option that takes a value
// takes the rest of the argument, or else the next argument.
void take_short_options(Parse& p, const std::vector<std::string>& args, size_t& i) {
  const std::string& arg = args[i];
  for (size_t k = 1; k < arg.size(); ++k) {
    const OptionSpec* spec = short_option(arg[k]);
    if (spec == nullptr) throw UsageError(unknown_option(std::string("-") + arg[k], ""));
    if (spec->value_name == nullptr) {
      apply(p, *spec, "");
    } else if (k + 1 < arg.size()) {
      apply(p, *spec, arg.substr(k + 1));
      return;
    } else if (i + 1 < args.size()) {
      apply(p, *spec, args[++i]);
      return;
    } else {
      throw UsageError(std::string("-") + arg[k] + " needs a value");
    }
  }
}

// Field options that cannot work together.
void check_fields(const Options& o) {
  if (!field_mode(o)) return;
  if (o.show) throw UsageError("--show does not go with -d, --csv or --field");
  if (!o.delimiter) return;
  if (*o.delimiter == (o.zero_terminated ? '\0' : '\n')) {
    throw UsageError("invalid delimiter " + quoted(std::string(1, *o.delimiter)) +
                     ": it ends the lines");
  }
  if (o.csv && *o.delimiter == '"') {
    throw UsageError("invalid delimiter '\"': --csv quotes fields with it");
  }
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
    if (o.value_name != nullptr) {
      left +=
          std::string(o.value_optional ? "[=" : "=") + o.value_name + (o.value_optional ? "]" : "");
    }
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
      take_short_options(p, args, i);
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
  check_fields(p.options);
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
--module PATH and --maxlen N work as well, and so does any unambiguous
beginning of a long option's name (--max=100). An option's value is given
once. - alone and a number that begins with - (-1.5, -inf) are operands; any
other argument that begins with a single - holds short options.

A VALUE of - reads standard input: one value a line, one result a line. A CR
right before the newline is dropped. A line that fails is reported on standard
error with its number and gives an empty line; the stream goes on. A value
longer than 2147483647 bytes is refused (a line: while it is read). A result
that holds a newline fails: use -z. With -z values and results end with a NUL,
no CR is dropped, and a result that holds a NUL fails. Results are written
whenever no more input is waiting, so a program that writes a value and waits
for its result gets it. A read or write error ends the stream, with the
system's reason; a closed standard input, output or error stays closed.

With -d, --csv or --field the values are fields of the lines: the fields that
--field names (default 1) are converted in place and every other byte passes
on unchanged, line ends too. Without -d or --csv fields are separated by
blanks. --csv reads quoted fields, which may hold delimiters, doubled quotes
and line ends, and quotes a result that holds the delimiter, a quote or a line
end; with -d alone such a result is refused. A field that fails, and a line
with fewer fields than named, pass on unchanged and are said with the line
(where the record begins) and the field. A VALUE operand is one line. To
convert several fields differently, pipe one qvohost run into the next.
fmtn takes an empty value, blanks or . as a missing value, as readn reads them.

A value that fails or is cut is said on standard error, at most ten of a kind,
then only counted, and a stream ends with a line that counts them ("3 of 500
values failed"). --invalid=abort stops at the first, with the lines before it
written; warn says them and exits 0; ignore says nothing and exits 0.

FORMAT and INFORMAT are [$]NAME[WIDTH][.[DECIMALS]][-L|-R|-C], in either case
(F8.2, $char9.-r); fmtc and readc put a $ in front of a name without one. What
the module reads otherwise than written (a numeric name under fmtc or readc, a
suffix that means nothing) is said once, before any value.

WIDTH and DECIMALS are truncated toward zero; nan, a magnitude above
2147483647 or -1 once truncated is taken as not given, and a negative one gives
way to the name's: said once, before any value. The format, width and decimals
are checked before any input is read.

A result cut to --maxlen, a digit format without a width that writes fewer
digits than the value's encoding holds, or a value an informat reads only in
part, is still printed, with a warning on standard error (with the line number
when streaming): the full and the accepted length, and what to change
(--maxlen, where the module then gives more room, or a width in the name). It
counts as a failed value. So does a number that does not fit its format:
asterisks, or for F and Z a text that reads back as another value than the
number rounded to the format's decimals; --show adds "cut" to its status.

info and check first load the module on trial in a qvohost process of their
own: a module that crashes, exits or hangs while it loads is reported, exit 3.
The trial's time limit is 10 seconds, or $QVO_TRIAL_TIMEOUT seconds; a trial
that cannot run is said, and the module loaded without one. The conversions
and --version load it directly: a crash or exit while it loads is said, exit 3.
What the module prints while it loads goes to standard error.
Loading a module needs /proc. A library the module needs must be on the
library path: $ORIGIN in its run path does not name its folder.

Texts from outside qvohost (values, names, paths, the module's texts) are
shown in single quotes; a byte outside printable ASCII is escaped (\n, \r, \t,
else \xHH, bytes above 0x7F too), and so are the quote and the backslash.

Examples:
  qvohost fmtc AB '$HEX4.'            # 4142
  qvohost fmtc AB '$HEX.'             # 41, and a warning: no width, as many
                                      # digits as bytes
  qvohost fmtn 3.14159 F8.2           #     3.14
  qvohost readc 4142 '$HEX4.'         # AB
  qvohost readn ' 12.5' F8.           # 12.5
  qvohost fmtc -- --abc '$CHAR'       # --abc
  printf '1.5\n2.25\n' | qvohost fmtn - 10.2
  qvohost --csv --header --field=2 fmtn - 10.2 <prices.csv

Exit status: 0 done; 1 a check failed, a value or argument was refused or a
result was cut (unless --invalid is warn or ignore; streaming: some line or
field failed or was cut, a line of fields was too short, standard input could
not be read, or an argument was refused before any input was read), the
results could not be written, or the run failed otherwise; 2 the command line
is wrong; 3 the module could not be loaded (or crashed, exited or overran the
trial's time limit while it loaded).
)";
  return text;
}

}  // namespace qvohost
