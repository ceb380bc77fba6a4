// Build tool: prints, as roff, the sections of qvohost's manual page that
// come from the tables that parse the command line and name the exit
// statuses, so that the page and --help list the same commands, options and
// statuses. cmake/manpage.cmake splices its output into qvohost.1.in.
// Usage: qvohost_manual_sections synopsis|commands|options|exit-status

#include <cctype>
#include <iostream>
#include <string>
#include <string_view>

#include "devhost/qvohost/exit_codes.h"
#include "devhost/qvohost/options.h"

namespace qvohost {
namespace {

// Plain text as roff: a backslash and a hyphen escaped, and a line that
// would read as a request (a leading . or ') made text.
std::string roff_text(std::string_view plain) {
  std::string out;
  bool line_start = true;
  for (const char c : plain) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

// A --help phrase ("the command line is wrong") as a sentence of the page.
std::string sentence(std::string_view plain) {
  std::string out = roff_text(plain);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out + ".";
}

// Operands as the page sets them: the names in italics, brackets and
// blanks in roman ("\fIVALUE\fR [\fIWIDTH\fR]").
std::string operands_roff(std::string_view operands) {
  std::string out;
  bool in_name = false;
  for (const char c : operands) {
    const bool name_byte = std::isupper(static_cast<unsigned char>(c)) != 0;
    if (name_byte && !in_name) out += "\\fI";
    if (!name_byte && in_name) out += "\\fR";
    in_name = name_byte;
    out += roff_text(std::string_view(&c, 1));
  }
  if (in_name) out += "\\fR";
  return out;
}

void print_synopsis() {
  for (const CommandText& c : command_texts()) {
    std::cout << ".SY qvohost\n.RI [ OPTION ]...\\&\n.B " << roff_text(c.name) << "\n";
    if (*c.operands != '\0') std::cout << operands_roff(c.operands) << "\n";
  }
}

void print_commands() {
  for (const CommandText& c : command_texts()) {
    std::cout << ".TP\n\\fB" << roff_text(c.name) << "\\fR";
    if (*c.operands != '\0') std::cout << " " << operands_roff(c.operands);
    std::cout << "\n" << (c.manual != nullptr ? c.manual : sentence(c.summary)) << "\n";
  }
}

// "\fB\-d\fR, \fB\-\-delimiter=\fIX\fR", "\fB\-\-header\fR[\fB=\fIN\fR]".
std::string option_tag(const OptionText& o) {
  std::string tag;
  if (o.short_name != '\0')
    tag += R"(\fB)" + roff_text(std::string("-") + o.short_name) + R"(\fR, )";
  tag += R"(\fB)" + roff_text(std::string("--") + o.long_name);
  if (o.value_name == nullptr) return tag + R"(\fR)";
  const std::string value = R"(\fB=\fI)" + roff_text(o.value_name) + R"(\fR)";
  return tag + (o.value_optional ? R"(\fR[)" + value + "]" : value);
}

void print_options() {
  for (const OptionText& o : option_texts()) {
    std::cout << ".TP\n"
              << option_tag(o) << "\n"
              << (o.manual != nullptr ? o.manual : sentence(o.summary)) << "\n";
  }
}

void print_exit_statuses() {
  for (const ExitStatus& s : kExitStatuses) {
    std::cout << ".TP\n.B " << s.code << "\n" << sentence(s.meaning) << "\n";
  }
}

}  // namespace
}  // namespace qvohost

int main(int argc, char** argv) {
  const std::string_view section = argc == 2 ? argv[1] : "";
  if (section == "synopsis") {
    qvohost::print_synopsis();
  } else if (section == "commands") {
    qvohost::print_commands();
  } else if (section == "options") {
    qvohost::print_options();
  } else if (section == "exit-status") {
    qvohost::print_exit_statuses();
  } else {
    std::cerr << "usage: qvohost_manual_sections synopsis|commands|options|exit-status\n";
    return 2;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
