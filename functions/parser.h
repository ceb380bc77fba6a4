// The format-specification parser. Its steps are inline so that each function
// routine runs them without the call of the exported fnzgarg, which is the
// same parser for other callers.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/name_keys.h"
#include "common/settling.h"
#include "functions/name_buffer.h"
#include "host/services.h"
#include "module/anchor.h"
#include "module/exports.h"
#include "text/content.h"
#include "text/short_moves.h"
#include "text/translation.h"

namespace parser {

inline constexpr int kBaseLen = 32;
inline constexpr unsigned char kBlank = ' ';

struct NameText {
  const char* data;
  int len;
};

// A width or decimals argument as an int, or -1 when it is missing, not a
// number or too large in magnitude.
inline int int_argument(const FNCARG& arg) {
  return settling::argument_value(static_cast<const double*>(arg.value));
}

// A byte table that leaves every byte as it is.
struct ByteTable {
  uint8_t to[256];
};

constexpr ByteTable unchanged_bytes() {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) t.to[i] = static_cast<uint8_t>(i);
  return t;
}

inline constexpr ByteTable kUnchanged = unchanged_bytes();

// Moves the name into the blank 43-byte buffer up to its first "-", at most 43
// bytes, through the table; returns how many bytes it moved. The index runs
// from -most up to 0 from the ends of both texts, so that the step that moves
// it also tells the loop's end. A length that reads as negative (2^31 bytes or
// more) moves nothing: the name is taken as empty.
inline int move_name(const char* text, int len, char* name, const uint8_t* table) {
  if (len <= 0) return 0;
  const long most = len < kNameLen ? len : kNameLen;
  const auto* from = reinterpret_cast<const unsigned char*>(text) + most;
  auto* to = reinterpret_cast<unsigned char*>(name) + most;
  for (long i = -most; i != 0; ++i) {
    const unsigned char c = from[i];
    if (c == '-') return static_cast<int>(most + i);
    to[i] = table[c];
  }
  return static_cast<int>(most);
}

// Trims a name that starts with a blank, splits off the alignment suffix and
// leaves the name, upper-cased (translation index 2), in the 43-byte buffer.
// Returns the buffer's extent: every byte from there on is a blank.
inline int take_name(const FNCSTR& arg, char* name, char* align) {
  const int full = static_cast<int32_t>(arg.len);
  NameText text{arg.data, full};
  if (text.len > 0 && text.data[0] == ' ') {
    const text::Content c = text::locate_content(text.data, text.len);
    text.data += c.start;
    text.len = c.len;
  }
  // On the table path the bytes are translated as they go in; the host's
  // routines translate the whole buffer once it is filled.
  const uint8_t* table = text::translation_table(host_gcb(), 2);
  text::fill_blanks(reinterpret_cast<unsigned char*>(name), kNameLen);
  const int n = move_name(text.data, text.len, name, table != nullptr ? table : kUnchanged.to);
  int dash = n < text.len && text.data[n] == '-' ? n : -1;
  if (dash < 0 && text.len > kNameLen) {
    dash = wzstpos(text.data + kNameLen, text.len - kNameLen, '-');
    if (dash >= 0) dash += kNameLen;
  }
  if (dash >= 0) {
    const long after = (text.data - arg.data) + dash + 1;  // in the whole argument
    if (after < full) *align = arg.data[after];
  }
  if (table == nullptr) {
    wzstrup(name, kNameLen);  // the host may change any byte
    return kNameLen;
  }
  if (table[kBlank] == ' ') return n;
  memset(name + n, table[kBlank], static_cast<size_t>(kNameLen - n));
  return kNameLen;
}

// Puts the "$" of a character name in front, or refuses one on a numeric
// name, and supplies the default name F for an empty one. Returns the new
// extent, or -1 when the name is refused.
inline int settle_dollar(char* name, int numeric, int n) {
  if (numeric != 0) {
    if (name[0] == '$') return -1;
    if (name[0] != ' ' || name_buffer::strip(name, n) != 0) return n;
    name[0] = 'F';
    return n > 1 ? n : 1;
  }
  if (name[0] == '$') return n;
  // Up one place; the byte at position 42 is lost. Beyond the extent all is blank.
  const int moved = n < kNameLen - 1 ? n : kNameLen - 1;
  auto* b = reinterpret_cast<unsigned char*>(name);
  if (moved > 0) text::copy_short(b + 1, b, static_cast<size_t>(moved));
  name[0] = '$';
  if (name_buffer::strip(name + 1, moved) == 0) name[1] = 'F';
  return moved + 1 > 2 ? moved + 1 : 2;
}

// Reads decimals after the first point (when no non-negative decimals are
// set) and returns the length of the name before the point.
inline int take_decimals(const char* name, int n, int* decimals) {
  const int point = name_buffer::find(name, n, '.');
  if (point < 0) return name_buffer::strip(name, n);
  int count = 0;
  int64_t value = 0;
  if (wzrlchr(name + point + 1, kNameLen - 1 - point, 0, &count, &value) == 0 && count != 0 &&
      settling::name_wins(*decimals)) {
    *decimals = static_cast<int32_t>(value);
  }
  return point;
}

// The 32-byte base name followed by 11 blanks; returns its length without
// trailing blanks.
inline int take_base(char* name, const char* base) {
  auto* b = reinterpret_cast<unsigned char*>(name);
  text::copy_short(b, reinterpret_cast<const unsigned char*>(base), kBaseLen);
  text::fill_blanks(b + kBaseLen, kNameLen - kBaseLen);
  return name_buffer::strip32(name);
}

// The argument blamed for a wrong width or decimals: the one that gave it, or
// the name. Out of line: only a refused call needs it.
[[gnu::cold, gnu::noinline]] inline int width_failure(int nargs) { return nargs >= 3 ? 2 : 1; }
[[gnu::cold, gnu::noinline]] inline int decimals_failure(int nargs) { return nargs == 4 ? 3 : 1; }

// Decodes the format or informat named by argument 1, settles width and
// decimals from arguments 2 and 3, the name and the format's attributes, and
// checks them. Returns 0, or the number of the argument that is wrong. A
// caller that has already seen a task passes task_seen and the test is not
// made again.
[[gnu::always_inline]] inline int parse(FNCCALL* call, char* name, int kind, int numeric,
                                        int* width, int* decimals, void** handle, char* align,
                                        bool task_seen) {
  *align = 'n';
  const int nargs = call->nargs;
  const auto* text = nargs >= 2 ? static_cast<const FNCSTR*>(call->args[1].value) : nullptr;
  int n = 1;  // the extent: bytes from here on are blanks
  if (text != nullptr && text->data != nullptr) {
    n = take_name(*text, name, align);
  } else {
    memset(name, ' ', kNameLen);
    name[0] = numeric == 0 ? '$' : ' ';
  }
  n = settle_dollar(name, numeric, n);
  if (n < 0) return 1;

  int w = nargs >= 3 ? int_argument(call->args[2]) : -1;
  int d = nargs == 4 ? int_argument(call->args[3]) : -1;
  int len = take_decimals(name, n, &d);

  char base[kBaseLen];
  int suffix = 0;
  if (znamsuf(3, name, len, base, kBaseLen, &suffix) > 0 && settling::name_wins(w)) w = suffix;
  len = take_base(name, base);

  const GCB* gcb = host_gcb();
  if (!task_seen && gcb->notask != 0) return 1;  // no task, no format context to resolve in
  XFINFO info;
  if (xfrname(gcb->task->xfctx, name, len, kind, &info, handle) != 0) return 1;

  switch (settling::settle(name, kind, info, &w, &d)) {
    case settling::Fault::kNone:
      break;
    case settling::Fault::kWidth:
    case settling::Fault::kDefaultWidth:
      return width_failure(nargs);
    case settling::Fault::kDecimalsOverWidth:
    case settling::Fault::kDecimalsOutOfRange:
      return decimals_failure(nargs);
  }

  *width = w;
  *decimals = d;
  return 0;
}

}  // namespace parser
