// How a format's width and decimals are settled from the width and decimals
// arguments, from the name and from the attributes the host reports for the
// format, and how they are tested. The module's parser settles them with
// these rules; a host that explains a refusal applies the very same ones to
// what the parser asked of it.
#pragma once

#include <cstdint>

#include "common/name_keys.h"
#include "host/records.h"

namespace settling {

inline constexpr double kIntMax = 2147483647.0;
// A largest width of 32767 admits any larger width too.
inline constexpr int kAnyWidthAbove = 32767;

// A width or decimals argument as an int: the double truncated toward zero,
// or -1 (none) when there is no value, it is not a number or its magnitude
// is above kIntMax.
inline int argument_value(const double* value) {
  if (value == nullptr) return -1;
  const double d = *value;
  if (d != d || d > kIntMax || d < -kIntMax) return -1;
  return static_cast<int>(d);
}

// Whether a width or decimals written in the name stands in for the
// argument's: it does for a negative argument (-1 included: none given); an
// argument of 0 or more wins over the name's.
inline bool name_wins(int argument) { return argument < 0; }

inline bool width_ok(int width, const XFINFO& info) {
  if (width >= info.minw && width <= info.maxw) return true;
  return info.maxw == kAnyWidthAbove && width > kAnyWidthAbove;
}

// Which test settled width and decimals failed.
enum class Fault {
  kNone,
  kWidth,               // the width, from an argument or the name, is outside the range
  kDefaultWidth,        // the format's default width is outside its own range
  kDecimalsOverWidth,   // a format's decimals exceed its width
  kDecimalsOutOfRange,  // the decimals are outside the range
};

// Settles the width and decimals of the resolved format in the 43-byte name
// buffer `name`, of kind 'F' (format) or 'I' (informat), with the attributes
// `info` the host reported, and tests them. *w and *d hold what the arguments
// and the name left (-1: none) and are settled in place. A width still -1
// stays so for a name whose width follows from the value; otherwise it
// becomes the default width. Decimals still -1 become the default decimals.
// Returns the first test that fails, with *w and *d as they stood at it, or
// Fault::kNone. Always inline, as the parser is, so that the steps compile in
// place in each function routine.
[[gnu::always_inline]] inline Fault settle(const char* name, int kind, const XFINFO& info, int* w,
                                           int* d) {
  if (*w != -1) {
    if (!width_ok(*w, info)) return Fault::kWidth;
  } else if (!is_value_width_name(name)) {
    *w = info.defw;
    if (*w != -1 && (*w < info.minw || *w > info.maxw)) return Fault::kDefaultWidth;
  }
  if (*d == -1) *d = info.defd;
  if (kind == 'F' && *w != -1 && *d > *w && (info.flags & kXfDecimalsOverWidth) == 0) {
    return Fault::kDecimalsOverWidth;
  }
  if (*d < info.mind || *d > info.maxd) return Fault::kDecimalsOutOfRange;
  return Fault::kNone;
}

}  // namespace settling
