// The known answers of qvohost check.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "devhost/qvohost/options.h"

namespace qvohost {

struct CheckCase {
  Command function;        // fmtc, fmtn, readc or readn
  int maxlen = 32767;      // RETSTG.maxlen: a longer result is staged and cut
  std::string_view value;  // text, or the number as written, for fmtn
  std::string_view name;
  std::optional<double> width = {};
  std::optional<double> decimals = {};
  // The result: the text, or the number read in qvohost's shortest form.
  std::string_view want = {};
  // The argument the module must refuse (0 the value, 1 the name, 2 the
  // width, 3 the decimals), or -1 when the call must succeed.
  int refused = -1;
};

std::span<const CheckCase> check_cases();

}  // namespace qvohost
