#include "devhost/qvohost/explain.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "devhost/qvohost/quote.h"

namespace qvohost {
namespace {

constexpr int kAnyWidthAbove = 32767;  // a largest width of 32767 admits any larger one
constexpr uint16_t kDecimalsOverWidth = 0x200;

// The names whose width follows from the value when none is given: "$"
// and the first seven letters after it.
bool value_width_name(std::string_view name) {
  constexpr std::array<std::string_view, 6> kKeys = {"F",     "CHAR",   "HEX",
                                                     "OCTAL", "BINARY", "BASE64X"};
  if (!name.starts_with('$')) return false;
  const std::string_view head = name.substr(1, 7);
  return std::ranges::any_of(kKeys, [head](std::string_view key) { return head == key; });
}

// An argument as the parser takes it: truncated toward zero, -1 when not a
// number or beyond an int.
int int_argument(std::optional<double> value) {
  if (!value || *value != *value || *value > 2147483647.0 || *value < -2147483647.0) return -1;
  return static_cast<int>(*value);
}

std::string number(int64_t n) { return std::to_string(n); }

std::string range(int low, int high) { return std::to_string(low) + " to " + std::to_string(high); }

bool width_fits(int width, const XFINFO& info) {
  if (width >= info.minw && width <= info.maxw) return true;
  return info.maxw == kAnyWidthAbove && width > kAnyWidthAbove;
}

}  // namespace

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

std::string settling_reason(const NameReport& names, std::optional<double> width,
                            std::optional<double> decimals) {
  const XFINFO& info = names.info;
  const std::string name = quoted(names.name);
  int w = int_argument(width);
  int d = int_argument(decimals);
  if (names.point && names.point_result == 0 && names.point_count != 0 && d < 0) {
    d = static_cast<int32_t>(names.point_value);
  }
  if (names.split && names.split_result > 0 && w < 0) w = names.split_width;

  if (w != -1 && !width_fits(w, info)) {
    return name + " takes a width from " + range(info.minw, info.maxw) + ", not " + number(w);
  }
  if (w == -1 && !value_width_name(names.name)) {
    w = info.defw;
    if (w != -1 && !width_fits(w, info)) {
      return name + " has a default width " + number(w) + " outside " + range(info.minw, info.maxw);
    }
  }
  if (d == -1) d = info.defd;
  if (names.kind == 'F' && w != -1 && d > w && (info.flags & kDecimalsOverWidth) == 0) {
    return name + " of width " + std::to_string(w) + " takes at most " + std::to_string(w) +
           " decimals, not " + number(d);
  }
  if (d < info.mind || d > info.maxd) {
    if (info.mind == 0 && info.maxd == 0) return name + " takes no decimals, not " + number(d);
    return name + " takes decimals from " + range(info.mind, info.maxd) + ", not " + number(d);
  }
  return "";
}

std::string cut_reason(int64_t kept, int64_t whole, bool informat, bool room_cut) {
  std::string text =
      "result cut to " + std::to_string(kept) + " of " + std::to_string(whole) + " bytes";
  if (room_cut) return text + ": an informat returns at most " + std::to_string(kept) + " bytes";
  return text + ": raise --maxlen to " + std::to_string(whole) +
         (informat ? ", or read less with a width in the name"
                   : ", or set a smaller width in the name");
}

std::string part_read_reason(int64_t read, int64_t length, int width, const NameReport& names) {
  std::string text =
      "value read in part: " + std::to_string(read) + " of " + std::to_string(length) + " bytes";
  if (!names.resolved || names.result != 0) return text;
  const XFINFO& info = names.info;
  if (value_width_name(names.name)) return text + ": set a larger width in the name, or none";
  if (width < info.maxw) {
    return text + ": set a larger width in the name, at most " + std::to_string(info.maxw);
  }
  return text + ": " + quoted(names.name) + " reads at most " + std::to_string(info.maxw);
}

}  // namespace qvohost
