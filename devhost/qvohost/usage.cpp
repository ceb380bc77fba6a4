/*
 * Builds the --help text from a fixed usage line, the command, option and exit-status tables, and
 * fixed notes and examples, joined in that order by usage_text. Each table row has a left part
 * padded to a per-table column, with its summary starting at that column.
 */
#include "devhost/qvohost/usage.h"

#include <string_view>

#include "devhost/qvohost/exit_codes.h"
#include "devhost/qvohost/options.h"

namespace qvohost {
namespace {

// Appends `summary` from column `column`, its later lines indented to it.
void append_summary(std::string& out, std::string_view summary, size_t column) {
  size_t start = 0;
  while (true) {
    const size_t end = summary.find('\n', start);
    // When no newline is left, end is npos, so substr takes the rest of the summary; each later
    // line is indented by `column` spaces, so "a\nb" at column 5 gives "a\n     b\n".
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
  // A left part as wide as the column or wider gets a single space, so its summary starts past the
  // column rather than touching it.
  out.append(left.size() < column ? column - left.size() : 1, ' ');
  append_summary(out, summary, column);
}

std::string commands_text() {
  constexpr size_t kColumn = 43;
  std::string out = "Commands:\n";
  for (const CommandText& c : command_texts()) {
    std::string left = std::string("  ") + c.name;
    if (*c.operands != '\0') left += std::string(" ") + c.operands;
    append_column(out, left, c.summary, kColumn);
  }
  return out;
}

std::string options_text() {
  constexpr size_t kColumn = 27;
  std::string out = "Options:\n";
  for (const OptionText& o : option_texts()) {
    std::string left = o.short_name != '\0' ? std::string("  -") + o.short_name + ", " : "  ";
    // Four spaces stand in for the "-x, " that options without a short name lack, so every "--"
    // lines up at the same place.
    if (o.short_name == '\0' && *o.long_name != '\0') left += "    ";
    left += std::string("--") + o.long_name;
    if (o.value_name != nullptr) {
      // An optional value shows as "[=NAME]", a required one as "=NAME".
      left +=
          std::string(o.value_optional ? "[=" : "=") + o.value_name + (o.value_optional ? "]" : "");
    }
    append_column(out, left, o.summary, kColumn);
  }
  return out;
}

std::string exit_status_text() {
  constexpr size_t kColumn = 5;
  std::string out = "Exit status:\n";
  for (const ExitStatus& s : kExitStatuses) {
    // "  0" is three characters, so at column 5 each meaning follows two spaces.
    append_column(out, "  " + std::to_string(s.code), s.meaning, kColumn);
  }
  return out;
}

}  // namespace

std::string usage_text() {
  std::string text =
      "usage: qvohost [OPTION]... COMMAND [ARG]...\n"
      "Runs the functions of a qvowupif module the way the QVO host does.\n\n";
  text += commands_text();
  text += "\n";
  text += options_text();
  text += R"(
An option's value may also be the next argument (--maxlen 100), and a long
option any unambiguous beginning of its name (--max=100).

A VALUE of - reads standard input: one value a line, one result a line. With
-d, --csv or --field the values are fields of each line, converted in place.
FORMAT and INFORMAT are [$]NAME[WIDTH][.[DECIMALS]][-L|-R|-C] (F8.2, $HEX8.).
A value that fails or is cut is said on standard error.

Examples:
  qvohost fmtc AB '$HEX4.'            # 4142
  qvohost fmtn 3.14159 F8.2           #     3.14
  qvohost readc 4142 '$HEX4.'         # AB
  qvohost fmtc -- --abc '$CHAR'       # --abc
  printf '1.5\n2.25\n' | qvohost fmtn - 10.2
  qvohost --csv --header --field=2 fmtn - 10.2 <prices.csv

)";
  text += exit_status_text();
  text += "\nFull reference: man qvohost (qvohost(1))\n";
  return text;
}

}  // namespace qvohost
