// Numeric informats. Each reads the first w bytes of the input (all of it
// when the width is negative), never more than XFREQ.inlen: a caller that
// pads a short input with blanks to the width reads the same number either
// way. Blanks around the number are allowed. A field that is all blanks, or
// only a point, reads as the missing value, a quiet NaN.
#include <cstdint>
#include <cstring>
#include <limits>

#include "devhost/engine/conversions.h"
#include "devhost/engine/decimal_reader.h"
#include "devhost/engine/engine.h"
#include "devhost/engine/request_io.h"

namespace devhost::engine {
namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

bool is_missing(std::string_view field) { return field.empty() || field == "."; }

int store(XFREQ& req, double value) {
  memcpy(req.out, &value, sizeof value);
  return kXfOk;
}

bool has_number_output(const XFREQ& req) {
  return req.out && req.outlen >= static_cast<int>(sizeof(double));
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// F and E read alike. Decimals d are implied when the text has no point:
// 12345 with d = 2 reads as 123.45. An exponent may follow the digits (1.5E3,
// 15e-1, 1e5), as users of either informat write numbers.
int read_decimal_number(XFREQ& req, const XFINFO& /*info*/) {
  if (!has_number_output(req)) return kXfBadRequest;
  const std::string_view field = trim_blanks(input_window(req, 1));
  if (is_missing(field)) return store(req, kMissing);
  double value = 0;
  if (!read_decimal(field, req.d > 0 ? req.d : 0, value)) {
    return refuse_text(decimal_syntax(field)
                           ? "the number is beyond the range of a double"
                           : "not a number: [sign]digits[.digits][E[sign]digits]");
  }
  return store(req, value);
}

// Sixteen hexadecimal digits are the IEEE bits of the double; fewer are an
// unsigned integer.
int read_hex_number(XFREQ& req, const XFINFO& /*info*/) {
  if (!has_number_output(req)) return kXfBadRequest;
  const std::string_view field = trim_blanks(input_window(req, 1));
  if (is_missing(field)) return store(req, kMissing);
  uint64_t bits = 0;
  for (const char& c : field) {
    const int digit = hex_value(c);
    if (digit < 0) return refuse(req, &c, "is not a hexadecimal digit");
    bits = bits << 4 | static_cast<uint64_t>(digit);
  }
  if (field.size() > 16) return refuse_text("more than 16 hexadecimal digits");
  if (field.size() < 16) return store(req, static_cast<double>(bits));
  double value = 0;
  memcpy(&value, &bits, sizeof value);
  return store(req, value);
}

}  // namespace devhost::engine
