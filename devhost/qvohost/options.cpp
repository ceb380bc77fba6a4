/*
 * Reads qvohost's command line into Options and holds the two tables, kCommands and kOptions, from
 * which both the parser and the --help and manual texts are drawn. parse_options walks the
 * arguments once. Each argument that starts with "--", or that is_short_options accepts, goes to
 * take_long_option or take_short_options. These find the entry in kOptions and pass its value
 * through apply to the entry's setter. Every other argument is kept as an operand. After the walk,
 * --help or --version ends the parse; otherwise the first operand picks a CommandSpec whose
 * take_operands stores the rest, and check_fields refuses clashing field options. Every refusal is
 * a UsageError that quotes the text at fault.
 */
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

// Declared ahead so that Parse can hold pointers into kOptions.
struct OptionSpec;

// What the command line asks for, as it is read.
struct Parse {
  Options options;
  // Set by the --help and --version lambdas through value_or, so the first of the two given stays.
  std::optional<Command> only;            // --help or --version: nothing else is run
  // Pointers into kOptions, compared by address in apply to refuse a valued option given twice.
  std::vector<const OptionSpec*> valued;  // the options given a value so far
};

// The commands, in the order --help and the manual page list them.
// `take_operands` checks and stores the operands after the command's name
// (pos[0]); null: it takes any and uses none.
struct CommandSpec {
  const char* name;
  Command command;
  const char* operands;  // as --help shows them
  const char* summary;   // lines after the first are indented under it
  const char* manual;    // roff for the manual page; null: the summary
  // Receives every operand, the command's own name at pos[0] included.
  void (*take_operands)(Options&, const std::vector<std::string>& pos, const CommandSpec&);
};

// Options, in the order --help and the manual page list them. The members
// keep the order the table is written in, whatever padding that costs a
// table of a dozen.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct OptionSpec {
  char short_name;         // '\0': long form only
  const char* long_name;   // without the leading "--"
  const char* value_name;  // null: the option takes no value
  const char* summary;     // for --help
  const char* manual;      // roff for the manual page; null: the summary
  void (*apply)(Parse&, const std::string& value);
  // take_long_option passes an empty value when no "=" is given; the setter decides what empty
  // means (set_header takes it as 1).
  bool value_optional = false;  // --name alone, or --name=value; never the next argument
};

// parse_argument reads an out-of-range number as an infinity, so only text that is no number at
// all throws: "12x" as width gives "malformed width argument '12x': not a number".
double number_argument(const std::string& what, const std::string& text) {
  auto value = parse_argument(text);
  if (!value)
    throw UsageError("malformed " + what + " argument " + quoted(text) + ": not a number");
  return *value;
}

void take_conversion(Options& o, const std::vector<std::string>& pos, const CommandSpec& spec) {
  // The count includes the command name, so 3 to 5 is VALUE FORMAT plus up to WIDTH and DECIMALS:
  // "fmtn 1.5 F 8" has 4, so width is set and decimals left unset.
  if (pos.size() < 3 || pos.size() > 5) {
    throw UsageError(std::string(spec.name) + " takes " + spec.operands);
  }
  o.value = pos[1];
  o.format = pos[2];
  if (pos.size() > 3) {
    // The text as written is kept so that later messages quote what the user typed, not the parsed
    // double.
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
  // pos[0] is the command name, so a size of 2 means one MODULE.
  if (pos.size() > 2) throw UsageError(std::string(spec.name) + " takes at most one MODULE");
  if (pos.size() < 2) return;
  // Options are all read before operands are taken, so a --module anywhere on the line is already
  // stored here.
  if (!o.module.empty()) {
    throw UsageError(std::string(spec.name) + " takes its MODULE or --module, not both");
  }
  o.module = pos[1];
}

// command_named searches this table by exact name. help has no take_operands, so operands after it
// are neither checked nor stored.
constexpr CommandSpec kCommands[] = {
    {"fmtc", Command::kFormatText, "VALUE FORMAT [WIDTH [DECIMALS]]", "format text",
     R"(Format text: the character value
.I VALUE
through the format
.IR FORMAT .)",
     take_conversion},
    {"fmtn", Command::kFormatNumber, "VALUE FORMAT [WIDTH [DECIMALS]]", "format a number",
     R"(Format a number:
.I VALUE
is read as a decimal or scientific number, as the engine reads numbers (an
underflow such as 1e\-400 is 0), and written through
.IR FORMAT .)",
     take_conversion},
    {"readc", Command::kReadText, "VALUE INFORMAT [WIDTH [DECIMALS]]", "read text",
     R"(Read text: the characters
.I VALUE
through the character informat
.IR INFORMAT .)",
     take_conversion},
    {"readn", Command::kReadNumber, "VALUE INFORMAT [WIDTH [DECIMALS]]", "read a number",
     R"(Read a number: the characters
.I VALUE
through the numeric informat
.IR INFORMAT ;
the number is printed in its shortest form that reads back the same: plain
digits for magnitudes from 1e\-6 to below 1e17, beyond that the shorter of
plain digits and exponent form.)",
     take_conversion},
    {"info", Command::kInfo, "[MODULE]",
     "show the module's build ID, digest,\n"
     "image block, entry list, descriptor\n"
     "and version record",
     R"(Show the module file's GNU build ID and SHA\-256 digest, then what a host
reads when it loads the module: the image block, the entry list, the
descriptor, the function table and the version record.
.I MODULE
takes the place of
.BR \-\-module .)",
     take_module},
    {"check", Command::kCheck, "[MODULE]", "run the known-answer checks; exit 1\nwhen one fails",
     R"(Run the known\-answer checks kept in
.BR qvohost :
a few dozen calls that cover each function's main paths (suffixes and
alignment, width and decimals arguments, a staged and a cut result, each kind
of informat, a refused argument), so that an operator can check a module where
it is deployed.
Prints a line for each check that fails, then
.IR N " passed, " M " failed" ;
the exit status is 1 when one fails.
.I MODULE
takes the place of
.BR \-\-module .)",
     take_module},
    {"help", Command::kHelp, "", "print this text",
     R"(Print the usage text, as
.B \-\-help
does.)",
     nullptr},
};

void set_maxlen(Parse& p, const std::string& text) {
  auto n = parse_int(text);
  // parse_int accepts a sign, so both ends are checked: "-1" and "2147483648" are refused, "0" is
  // taken.
  if (!n || *n < 0 || *n > INT32_MAX)
    throw UsageError("invalid --maxlen " + quoted(text) +
                     ": not a whole number from 0 to 2147483647");
  p.options.maxlen = *n;
}

void set_module(Parse& p, const std::string& path) {
  // An empty module in Options means the default search, so an empty PATH is refused rather than
  // silently choosing that.
  if (path.empty()) throw UsageError("--module needs a PATH, not an empty one");
  p.options.module = path;
}

void set_delimiter(Parse& p, const std::string& text) {
  // A tab typed as one byte is one byte; the two characters "\t" are refused.
  if (text.size() != 1) {
    throw UsageError("invalid delimiter " + quoted(text) + ": the delimiter is a single byte");
  }
  p.options.delimiter = text[0];
}

void set_fields(Parse& p, const std::string& text) {
  try {
    // FieldList::parse reports bad syntax as invalid_argument, which is wrapped in a UsageError
    // that keeps its reason.
    p.options.fields = FieldList::parse(text);
  } catch (const std::invalid_argument& e) {
    throw UsageError("invalid --field " + quoted(text) + ": " + e.what());
  }
}

void set_header(Parse& p, const std::string& text) {
  // Empty comes from --header alone or from "--header=", and both mean one line.
  if (text.empty()) {
    p.options.header = 1;
    return;
  }
  auto n = parse_int(text);
  // Zero is accepted and passes no lines; there is no upper bound.
  if (!n || *n < 0) {
    throw UsageError("invalid --header " + quoted(text) + ": not a whole number of lines");
  }
  p.options.header = *n;
}

void set_invalid(Parse& p, const std::string& text) {
  // Modes match whole and case-sensitively; unlike option names, no prefix is accepted.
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

// Short names are 'h', 'z' and 'd'; a null value_name marks a flag. The help and version lambdas
// use value_or, so whichever of the two comes first is the one done.
constexpr OptionSpec kOptions[] = {
    {'h', "help", nullptr, "print this text and exit",
     R"(Print the usage text and exit.
Of
.B \-\-help
and
.BR \-\-version ,
the first given is done.)",
     [](Parse& p, const std::string&) { p.only = p.only.value_or(Command::kHelp); }},
    {'\0', "version", nullptr,
     "print qvohost's version, then the module's release\n"
     "and GNU build ID; with no module file, where it was\n"
     "looked for (exit 3 when a module file is there and\n"
     "cannot be loaded)",
     R"(Print the version of
.BR qvohost ,
then the module's path, the GNU build ID of its file and the release its
version record names.
When there is no module file, the second line says where it was looked for
(\fBmodule\ \ \ none: no file \(aq\fIPATH\fB\(aq (beside the command)\fR)
and the exit status is 0.
When a module file is there and cannot be loaded, the first line is still
printed and the reason follows on standard error, with exit status 3.)",
     [](Parse& p, const std::string&) { p.only = p.only.value_or(Command::kVersion); }},
    {'\0', "module", "PATH",
     "the module to load (a PATH without / is in the\n"
     "current folder); without it: $QVO_MODULE when set,\n"
     "else qvowupif.so beside this command when there,\n"
     "else qvowupif.so in the installed module folder,\n" QVO_MODULE_FROM_BIN
     " from this command's folder",
     R"(The module to load.
A
.I PATH
without
.B /
names the file in the current folder, never one on the library path.
Without this option the module is found as
.B FILES
describes.)",
     set_module},
    {'\0', "maxlen", "N", "the longest result accepted (default 32767)",
     "The longest result accepted, from 0 to 2147483647 bytes (default 32767).", set_maxlen},
    {'z', "zero-terminated", nullptr, "values and results end with a NUL, not a newline",
     R"(Values read from standard input and results end with a NUL instead of a
newline, as in other tools that take this option, for data whose results may
hold any byte.)",
     [](Parse& p, const std::string&) { p.options.zero_terminated = true; }},
    {'\0', "fixed-buffer", nullptr, "a result area of maxlen bytes with no pool behind it",
     R"(A result area of exactly
.B \-\-maxlen
bytes with no memory pool behind it.)",
     [](Parse& p, const std::string&) { p.options.fixed_buffer = true; }},
    {'\0', "keep-handles", nullptr,
     "call mode other than \"x\": formats are not released\n"
     "per call",
     R"(Call the functions in a mode other than \(lqx\(rq: formats are not released
after each call.)",
     [](Parse& p, const std::string&) { p.options.keep_handles = true; }},
    {'\0', "locale-routines", nullptr,
     "case translation through the host's routines, not\n"
     "tables",
     "Translate case through the host's routines rather than its tables.",
     [](Parse& p, const std::string&) { p.options.locale_routines = true; }},
    {'\0', "show", nullptr, "print the result in brackets, with the status",
     R"(Print the result in brackets, followed by the status the function returned,
and
.B cut
after it when the result lost data
.RB ( "[****] status=0 cut" ).
It does not go with the field options.)",
     [](Parse& p, const std::string&) { p.options.show = true; }},
    {'d', "delimiter", "X",
     "fields are delimited by the byte X (a tab works),\n"
     "not by blanks",
     R"(Fields are delimited by the byte
.I X
(a tab works), not separated by blanks; with
.BR \-\-csv ,
the delimiter of CSV fields.)",
     set_delimiter},
    {'\0', "csv", nullptr,
     "fields as CSV writes them, delimited by commas or\n"
     "by -d: a quoted field may hold delimiters, line ends\n"
     "and quotes (doubled)",
     R"(Fields as CSV writes them: delimited by commas (or by
.BR \-d ),
a quoted field may hold delimiters, line ends and doubled quotes, and a
result that needs quotes is written in them.)",
     [](Parse& p, const std::string&) { p.options.csv = true; }},
    {'\0', "field", "FIELDS",
     "convert these fields of each line: N, N-M, N-, -M,\n"
     "lists of them (1,3-5); default 1 with -d or --csv",
     R"(The fields to convert, numbered from 1:
.IR N ,
.IR N \- M ,
.IR N \-,
.RI \- M ,
or
.B \-
for every field, in a list separated by commas
.RB ( 1,3\-5 );
field 1 when not given.)",
     set_fields},
    {'\0', "header", "N", "pass the first N lines (default 1) unchanged",
     R"(Pass the first
.I N
lines (1 when
.BI = N
is not given) on unchanged.
The value is never the next argument.)",
     set_header, true},
    {'\0', "invalid", "MODE",
     "what a value that fails or is cut does: fail (said,\n"
     "exit 1; the default), abort (stop there, exit 1),\n"
     "warn (said, exit 0) or ignore (not said, exit 0)",
     R"(What a value that fails or is cut does, and a line of fields that is not
converted:
.B fail
(the default) says it and goes on, exit status 1;
.B abort
says it and stops there, the results of the lines before it written, exit
status 1;
.B warn
says it and goes on, exit status 0;
.B ignore
says nothing, not even the closing count, exit status 0.)",
     set_invalid},
};

// The options whose long name begins with `name`; the one named exactly
// when there is one, as getopt_long takes it.
std::vector<const OptionSpec*> long_options_from(std::string_view name) {
  // An exact name returns at once, even when it also begins other names. Otherwise every prefix
  // match is gathered: "max" finds only maxlen, while "f" finds fixed-buffer and field and is then
  // refused as ambiguous.
  std::vector<const OptionSpec*> found;
  for (const auto& o : kOptions) {
    if (name == o.long_name) return {&o};
    // An empty name, from "--=x", would begin every name, so it is kept from matching.
    if (!name.empty() && std::string_view(o.long_name).starts_with(name)) found.push_back(&o);
  }
  return found;
}

const OptionSpec* short_option(char name) {
  for (const auto& o : kOptions) {
    // The '\0' test keeps a NUL byte in an argument from matching a long-only entry.
    if (o.short_name != '\0' && name == o.short_name) return &o;
  }
  return nullptr;
}

// Edits (a byte put in, left out or changed) that turn a into b.
size_t edit_distance(std::string_view a, std::string_view b) {
  // Levenshtein distance in a single row: after pass i, row[j] is the distance between a's first i
  // bytes and b's first j, and diagonal holds the previous pass's row[j-1]. "maxln" against
  // "maxlen" gives 1, one byte put in.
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
    // The first entry in table order within two edits is suggested: "--hlep" gives --help, two
    // bytes changed. Short options pass an empty name and get no suggestion.
    if (!long_name.empty() && edit_distance(long_name, o.long_name) <= 2) {
      return message + ": did you mean --" + o.long_name + "?";
    }
  }
  // With no near miss, the argument was likely a value that begins with "-", and the message
  // points to "--".
  return message + ": a value that begins with - goes after --";
}

std::string ambiguous_option(const std::string& shown,
                             const std::vector<const OptionSpec*>& found) {
  std::string message = "ambiguous option " + quoted(shown) + ": ";
  for (size_t i = 0; i < found.size(); ++i) {
    // Joins as "a, b or c" in table order: "--f" gives "--fixed-buffer or --field".
    if (i > 0) message += i + 1 == found.size() ? " or " : ", ";
    message += std::string("--") + found[i]->long_name;
  }
  return message;
}

// "-" alone and a number ("-5", "-1.5", "-.5", "-1e3", "-inf", and "-5x",
// which then fails as a number) are operands; any other argument that begins
// with one "-" holds short options.
bool is_short_options(const std::string& arg) {
  // Excludes "-" alone, anything starting "--", and any argument not starting with "-".
  if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
  const auto second = static_cast<unsigned char>(arg[1]);
  // A digit or point after the dash makes an operand even when the rest is no number ("-5x"), so
  // that it later fails as a value, not as an unknown option.
  if (std::isdigit(second) != 0 || second == '.') return false;
  // Any other argument is an operand only when it reads whole as a number value, as "-inf" does;
  // "-z" does not and is read as options.
  return !parse_number_value(arg).has_value();
}

const CommandSpec& command_named(const std::string& name) {
  for (const auto& c : kCommands) {
    if (name == c.name) return c;
  }
  // Reached also when no command name matches but an operand was given first, such as a stray
  // value.
  throw UsageError("unknown command " + quoted(name));
}

// Gives the option its value (empty for one that takes none); a value given
// a second time is refused, whatever form either time took.
void apply(Parse& p, const OptionSpec& spec, const std::string& value) {
  // Only options that take a value are recorded, so flags such as -z may be repeated.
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
  // The name runs from after "--" to the first "=": in "--maxlen=5" eq is 8 and the name is the 6
  // bytes "maxlen".
  const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  const auto found = long_options_from(name);
  // "--=x" names no option: it is shown whole, not as the end of options.
  if (found.empty()) throw UsageError(unknown_option(name.empty() ? arg : "--" + name, name));
  if (found.size() > 1) throw UsageError(ambiguous_option("--" + name, found));
  const OptionSpec& spec = *found[0];
  const std::string long_name = std::string("--") + spec.long_name;
  if (spec.value_name == nullptr) {
    // A flag refuses any "=", even "--csv=" with nothing after it.
    if (eq != std::string::npos) throw UsageError(long_name + " takes no value");
    apply(p, spec, "");
  } else if (spec.value_optional && eq == std::string::npos) {
    apply(p, spec, "");
  } else if (eq != std::string::npos) {
    apply(p, spec, arg.substr(eq + 1));
  } else if (i + 1 < args.size()) {
    // The next argument is taken even when it begins with "-", and ++i makes parse_options skip
    // it.
    apply(p, spec, args[++i]);
  } else {
    throw UsageError(long_name + " needs a value");
  }
}

// Reads "-z", "-hz", "-d," or "-d ,": a short option that takes a value
// takes the rest of the argument, or else the next argument.
void take_short_options(Parse& p, const std::vector<std::string>& args, size_t& i) {
  const std::string& arg = args[i];
  // Each byte after "-" is an option; flags keep the scan going, and a valued option ends it:
  // "-zd," sets -z, then the delimiter ",".
  for (size_t k = 1; k < arg.size(); ++k) {
    const OptionSpec* spec = short_option(arg[k]);
    // The empty long name gives no suggestion, only the hint about "--".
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
  // Called only for a command that was run, after its operands are stored; --help and --version
  // return earlier and skip it.
  if (!field_mode(o)) return;
  if (o.show) throw UsageError("--show does not go with -d, --csv or --field");
  if (!o.delimiter) return;
  // A delimiter equal to the byte that ends each record would split records, not fields.
  if (*o.delimiter == (o.zero_terminated ? '\0' : '\n')) {
    throw UsageError("invalid delimiter " + quoted(std::string(1, *o.delimiter)) +
                     ": it ends the lines");
  }
  if (o.csv && *o.delimiter == '"') {
    throw UsageError("invalid delimiter '\"': --csv quotes fields with it");
  }
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  Parse p;
  std::vector<std::string> pos;
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--" every argument is an operand, and "-5" or "-" is one at any point.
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
  // --help or --version wins over any command, so operands and field options beside them are not
  // checked.
  if (p.only) {
    p.options.command = *p.only;
    return p.options;
  }
  // The first operand names the command, wherever it stood among the options.
  if (pos.empty()) throw UsageError("no command given");
  const CommandSpec& spec = command_named(pos[0]);
  p.options.command = spec.command;
  if (spec.take_operands != nullptr) spec.take_operands(p.options, pos, spec);
  // Checked last, because field options may come after the command's operands on the line.
  check_fields(p.options);
  return p.options;
}

std::vector<CommandText> command_texts() {
  std::vector<CommandText> texts;
  // Order follows kCommands, which is the order --help prints.
  for (const auto& c : kCommands) texts.push_back({c.name, c.operands, c.summary, c.manual});
  return texts;
}

std::vector<OptionText> option_texts() {
  std::vector<OptionText> texts;
  for (const auto& o : kOptions) {
    texts.push_back(
        {o.short_name, o.long_name, o.value_name, o.value_optional, o.summary, o.manual});
  }
  // "--" is no entry of the table, which parse_options reads itself.
  texts.push_back({'\0', "", nullptr, false,
                   "end the options: later arguments are operands,\neven when they begin with -",
                   R"(End the options: the arguments after it are operands, even when they begin
with
.BR \- .)"});
  return texts;
}

}  // namespace qvohost
