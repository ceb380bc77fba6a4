#include "devhost/qvohost/name_notes.h"

#include "devhost/engine/blanks.h"
#include "devhost/qvohost/explain.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

using devhost::engine::trim_blanks;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool formats(Command c) { return c == Command::kFormatText || c == Command::kFormatNumber; }

// A justification letter, in either case: L, R, C, or N for none.
bool justification_letter(char c) {
  switch (c) {
    case 'L':
    case 'l':
    case 'R':
    case 'r':
    case 'C':
    case 'c':
    case 'N':
    case 'n':
      return true;
    default:
      return false;
  }
}

// The note on what follows the first "-" (suffix, the "-" included), or
// empty when the module reads all of it.
std::string suffix_note(std::string_view suffix, Command command) {
  if (suffix.empty()) return "";
  if (!formats(command)) {
    return quoted(suffix) + " is ignored: " + command_word(command) +
           " does not justify its result";
  }
  if (suffix.size() < 2 || !justification_letter(suffix[1])) {
    return quoted(suffix) + " is not a justification suffix and is ignored";
  }
  if (suffix.size() == 2) return "";
  return quoted(suffix) + " is read as " + quoted(suffix.substr(0, 2)) +
         ": what follows the letter is ignored";
}

// The note on what follows the first point of `name` (the name before any
// "-") beyond the blanks, sign and digits the module reads as the decimals.
std::string point_note(std::string_view name, Command command) {
  const size_t point = name.find('.');
  if (point == std::string_view::npos) return "";
  size_t i = point + 1;
  while (i < name.size() && name[i] == ' ') ++i;
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) ++i;
  const size_t digits = i;
  while (i < name.size() && is_digit(name[i])) ++i;
  const std::string_view rest = trim_blanks(name.substr(i));
  if (rest.empty()) return "";
  if (i > digits) return quoted(rest) + " after the decimals is ignored";
  std::string note = quoted(rest) + " after the point is not decimals and is ignored";
  if (formats(command) && rest.size() == 1 && justification_letter(rest[0])) {
    note += "; a justification suffix is written " + quoted(std::string("-") + rest[0]);
  }
  return note;
}

// A character command puts a "$" in front of a name written without one.
std::string dollar_note(std::string_view name, Command command) {
  const bool text_command = command == Command::kFormatText || command == Command::kReadText;
  if (!text_command || name.empty() || name[0] == '$') return "";
  const bool format = command == Command::kFormatText;
  return quoted(name) + " is read as " + quoted("$" + std::string(name)) + ": " +
         command_word(command) + " takes character " + (format ? "formats" : "informats") +
         "; for a number use " + (format ? "fmtn" : "readn");
}

}  // namespace

std::vector<std::string> name_notes(std::string_view written, Command command, bool numeric_too) {
  const std::string_view name = trim_blanks(written);
  const size_t dash = name.find('-');
  const std::string_view before = name.substr(0, dash);
  const std::string_view suffix = dash == std::string_view::npos ? "" : name.substr(dash);
  std::vector<std::string> notes;
  for (std::string note : {numeric_too ? dollar_note(name, command) : std::string(),
                           point_note(before, command), suffix_note(suffix, command)}) {
    if (!note.empty()) notes.push_back(std::move(note));
  }
  return notes;
}

}  // namespace qvohost
