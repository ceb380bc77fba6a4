/*
 * Builds the reason text in qvohost's messages. settle_names replays the parser's settling of
 * width and decimals through common/settling.h and records where each value came from. Its Settled
 * result then feeds blamed_argument, settling_reason and argument_notes, so it has to be computed
 * first. The cut and part-read reasons work on their own counts and the engine's NameReport.
 */
#include "devhost/qvohost/explain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/name_keys.h"
#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

using settling::Fault;

// The name as the parser holds it when it tests: the base name, blank-padded
// to the 43 bytes of its buffer.
std::array<char, kNameLen> name_buffer(const std::string& name) {
  // The buffer is blanked before the copy so that a short name ends in blanks rather than zero
  // bytes, and a name longer than the buffer is cut to it.
  std::array<char, kNameLen> buffer{};
  buffer.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), buffer.size()), buffer.begin());
  return buffer;
}

// The name is passed as the parser's blank-padded buffer rather than the std::string, matching
// what the test sees.
bool value_width_name(const std::string& name) {
  return is_value_width_name(name_buffer(name).data());
}

// An argument given as the parser reads it: -1 when not given.
int argument(std::optional<double> value) { return value ? settling::argument_value(&*value) : -1; }

// A value written in the name stands in for the argument as the parser lets it.
void take_from_name(int& value, Source& source, int from_name) {
  // The name's value replaces the argument only when settling::name_wins allows it; otherwise the
  // argument and its source stay as they were.
  if (!settling::name_wins(value)) return;
  value = from_name;
  source = Source::kName;
}

std::string number(int64_t n) { return std::to_string(n); }

// For example, range(1, 32) gives "1 to 32".
std::string range(int low, int high) { return std::to_string(low) + " to " + std::to_string(high); }

// Says where a value came from when the message does not show it already.
// what: "the width is", "the decimals are".
void add_source(std::vector<std::string>& notes, const char* what, Source source, int blamed) {
  // Default values are always noted, but a value from the name is not noted when the name is the
  // blamed argument (1). An argument's value gets no note.
  if (source == Source::kDefault) {
    notes.push_back(std::string(what) + " its default");
  } else if (source == Source::kName && blamed != 1) {
    notes.push_back(std::string(what) + " the name's");
  }
}

std::string sources(const Settled& s, bool width_too) {
  const int blamed = blamed_argument(s);
  std::vector<std::string> notes;
  if (width_too) add_source(notes, "the width is", s.width_from, blamed);
  add_source(notes, "the decimals are", s.decimals_from, blamed);
  std::string text;
  // The notes are joined as " (a; b)". With both values defaulted this gives " (the width is its
  // default; the decimals are its default)"; with no notes the result is empty.
  for (const std::string& note : notes) text += (text.empty() ? " (" : "; ") + note;
  return text.empty() ? text : text + ")";
}

// Why the module takes an argument written as text for value as not given.
std::string not_given_why(double value) {
  // Only called when the argument settled to -1. NaN is tested first, then a magnitude above
  // settling::kIntMax; anything left is a literal -1.
  if (std::isnan(value)) return "it is not a number";
  if (std::fabs(value) > settling::kIntMax) return "its magnitude is above 2147483647";
  return "-1 stands for none";
}

// What the width becomes when the width argument is not used.
std::string width_instead(const NameReport& names, const Settled& s) {
  const std::string name = quoted(names.name);
  switch (s.width_from) {
    case Source::kName:
      return "the width " + number(s.width) + " in the name is used";
    case Source::kDefault:
      return name + " takes its default width " + number(s.width);
    default:
      // An argument or unknown source adds nothing unless the width stayed -1, which per Settled
      // means it follows from the value.
      return s.width == -1 ? name + " takes its width from the value" : "";
  }
}

std::string decimals_instead(const NameReport& names, const Settled& s) {
  switch (s.decimals_from) {
    case Source::kName:
      return "the decimals " + number(s.decimals) + " in the name are used";
    case Source::kDefault:
      return quoted(names.name) + " takes its default decimals " + number(s.decimals);
    default:
      return "";
  }
}

// The note on one argument, or empty when the module takes it as written.
std::string argument_note(const char* what, const std::string& text, std::optional<double> value,
                          Source used_from, const std::string& instead) {
  // An argument that was not given gets no note.
  if (!value) return "";
  const int taken = argument(value);
  const std::string head = std::string(what) + " argument " + quoted(text);
  const std::string then = instead.empty() ? "" : "; " + instead;
  // The -1 test comes first, so the not-given wording wins over the negative and fraction cases.
  if (taken == -1) return head + " is taken as not given: " + not_given_why(*value) + then;
  // A negative value other than -1 gets this note only when the name supplied the value instead.
  // Otherwise it falls through to the fraction check.
  if (taken < 0 && used_from == Source::kName) {
    return head + " gives way to the name's, as a negative " + what + " argument does" + then;
  }
  // The settled int is compared as a double, so only a value whose settled int differs from it as
  // written gets the fraction note.
  if (static_cast<double>(taken) != *value) {
    return head + " is taken as " + number(taken) + ": the fraction is dropped";
  }
  return "";
}

}  // namespace

// The default case covers kReadNumber and any other command; command_word below does the same.
const char* kind_words(Command command) {
  switch (command) {
    case Command::kFormatText:
      return "character format";
    case Command::kFormatNumber:
      return "numeric format";
    case Command::kReadText:
      return "character informat";
    default:
      return "numeric informat";
  }
}

const char* command_word(Command command) {
  switch (command) {
    case Command::kFormatText:
      return "fmtc";
    case Command::kFormatNumber:
      return "fmtn";
    case Command::kReadText:
      return "readc";
    default:
      return "readn";
  }
}

Settled settle_names(const NameReport& names, std::optional<double> width,
                     std::optional<double> decimals) {
  Settled s;
  // argument() maps a missing argument to -1, the parser's "not given".
  int w = argument(width);
  int d = argument(decimals);
  if (w != -1) s.width_from = Source::kArgument;
  if (d != -1) s.decimals_from = Source::kArgument;
  // The name's decimals count only when its point part parsed with result 0 and a nonzero count.
  // The width comes from the split part only when split_result is positive. Both are applied
  // before settle so that settle sees them as the parser does.
  if (names.point && names.point_result == 0 && names.point_count != 0) {
    take_from_name(d, s.decimals_from, static_cast<int32_t>(names.point_value));
  }
  if (names.split && names.split_result > 0) take_from_name(w, s.width_from, names.split_width);
  // These are recorded before settle, which overwrites w and d.
  const bool width_unset = w == -1;
  const bool decimals_unset = d == -1;
  const auto name = name_buffer(names.name);
  // w and d end as the parser's own, as they stood at a test that failed.
  s.fault = settling::settle(name.data(), names.kind, names.info, &w, &d);
  s.width = w;
  s.decimals = d;
  // A width that settle filled in from -1 came from the name's default.
  if (width_unset && s.width != -1) s.width_from = Source::kDefault;
  // On a width fault, settling stopped before the decimals were set, so they are not marked as
  // defaults.
  if (decimals_unset && s.fault != Fault::kWidth && s.fault != Fault::kDefaultWidth) {
    s.decimals_from = Source::kDefault;
  }
  return s;
}

// For example, kDecimalsOverWidth with decimals from the name and width from an argument returns
// 2. A width fault where the width came from the name or its default returns 1, the name.
int blamed_argument(const Settled& s) {
  switch (s.fault) {
    case Fault::kNone:
      return 0;
    case Fault::kWidth:
    case Fault::kDefaultWidth:
      return s.width_from == Source::kArgument ? 2 : 1;
    case Fault::kDecimalsOutOfRange:
      return s.decimals_from == Source::kArgument ? 3 : 1;
    case Fault::kDecimalsOverWidth:
      if (s.decimals_from == Source::kArgument) return 3;
      return s.width_from == Source::kArgument ? 2 : 1;
  }
  return 0;
}

// The text is built from the engine's XFINFO limits. For example, with minw 1, maxw 32 and width
// 40 it reads "<name> takes a width from 1 to 32, not 40".
std::string settling_reason(const NameReport& names, const Settled& s) {
  const XFINFO& info = names.info;
  const std::string name = quoted(names.name);
  switch (s.fault) {
    case Fault::kNone:
      return "";
    case Fault::kWidth:
      return name + " takes a width from " + range(info.minw, info.maxw) + ", not " +
             number(s.width);
    case Fault::kDefaultWidth:
      return name + " has a default width " + number(s.width) + " outside " +
             range(info.minw, info.maxw);
    case Fault::kDecimalsOverWidth:
      // The width is printed twice because the decimals may be at most the width. Both sources are
      // added, since either value can be at fault.
      return name + " of width " + number(s.width) + " takes at most " + number(s.width) +
             " decimals, not " + number(s.decimals) + sources(s, true);
    case Fault::kDecimalsOutOfRange:
      // A name whose decimal range is 0 to 0 gets the plainer "takes no decimals" wording.
      if (info.mind == 0 && info.maxd == 0) {
        return name + " takes no decimals, not " + number(s.decimals) + sources(s, false);
      }
      return name + " takes decimals from " + range(info.mind, info.maxd) + ", not " +
             number(s.decimals) + sources(s, false);
  }
  return "";
}

std::vector<std::string> argument_notes(const Options& o, const NameReport& names,
                                        const Settled& s) {
  // A name is known only when it resolved with result 0. Without that, neither note says what the
  // value became instead.
  const bool known = names.resolved && names.result == 0;
  std::vector<std::string> notes;
  // The width is treated as settled unless the width test failed; the decimals only when no test
  // failed. Before that point the parser's values are not final.
  const bool width_settled = known && s.fault != Fault::kWidth && s.fault != Fault::kDefaultWidth;
  const bool decimals_settled = known && s.fault == Fault::kNone;
  std::string note = argument_note("width", o.width_text, o.width, s.width_from,
                                   width_settled ? width_instead(names, s) : "");
  if (!note.empty()) notes.push_back(note);
  note = argument_note("decimals", o.decimals_text, o.decimals, s.decimals_from,
                       decimals_settled ? decimals_instead(names, s) : "");
  if (!note.empty()) notes.push_back(note);
  return notes;
}

// For example, kept 3, whole 8 and informat false give "result cut to 3 of 8 bytes: raise --maxlen
// to 8, or set a smaller width in the name".
std::string cut_reason(int64_t kept, int64_t whole, bool informat) {
  return "result cut to " + number(kept) + " of " + number(whole) + " bytes: raise --maxlen to " +
         number(whole) +
         (informat ? ", or read less with a width in the name"
                   : ", or set a smaller width in the name");
}

std::string room_cut_reason(int64_t kept, int64_t whole, int64_t room, const NameReport& names) {
  std::string text = "result cut to " + number(kept) + " of " + number(whole) +
                     " bytes: " + quoted(names.name) + " returns at most " + number(room) +
                     " bytes";
  // Raising --maxlen only helps up to room. Once kept has reached room, nothing more can be had.
  if (kept < room) return text + ": raise --maxlen to " + number(room) + " for that many";
  return text + ", whatever --maxlen says";
}

std::string value_width_reason(int64_t kept, int64_t whole, int64_t maxlen,
                               const NameReport& names) {
  std::string text = "result cut to " + number(kept) + " of " + number(whole) +
                     " digits: without a width " + quoted(names.name) +
                     " writes as many digits as the value has bytes; a width of " + number(whole) +
                     " writes them all";
  // The --maxlen hint is added only when the full digit count would also exceed the accepted
  // length.
  if (whole > maxlen) text += ", with --maxlen raised to " + number(whole);
  return text;
}

std::string part_read_reason(int64_t read, int64_t length, int width, const NameReport& names) {
  std::string text =
      "value read in part: " + std::to_string(read) + " of " + std::to_string(length) + " bytes";
  // For an unknown name only the byte counts are given, since its largest width is not known.
  if (!names.resolved || names.result != 0) return text;
  const XFINFO& info = names.info;
  // A name whose width follows from the value is advised to set a larger width or none at all.
  if (value_width_name(names.name)) return text + ": set a larger width in the name, or none";
  // While width is below maxw a larger width can help; at maxw the informat's own limit is what
  // stops it.
  if (width < info.maxw) {
    return text + ": set a larger width in the name, at most " + std::to_string(info.maxw);
  }
  return text + ": " + quoted(names.name) + " reads at most " + std::to_string(info.maxw);
}

}  // namespace qvohost
