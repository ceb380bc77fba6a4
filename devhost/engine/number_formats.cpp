// Numeric formats. Each renders the number right-aligned in a field of the
// width (the entry's default width when the width is not above 0); a width
// beyond the entry's largest is rendered at the largest, behind blanks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "devhost/engine/conversions.h"
#include "devhost/engine/engine.h"
#include "devhost/engine/number_text.h"
#include "devhost/engine/request_io.h"

namespace devhost::engine {
namespace {

// Nearest doubles to 10^0 .. 10^32: a magnitude above entry w has more than
// w integer digits.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,
                             1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21,
                             1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31, 1e32};

struct Rendered {
  int len;
  bool fixed;  // plain fixed-point digits, which Z may pad with zeros
};

bool read_number(const XFREQ& req, double& v) {
  if (!req.in || req.inlen < static_cast<int>(sizeof v)) return false;
  memcpy(&v, req.in, sizeof v);
  return true;
}

int field_width(const XFREQ& req, const XFINFO& info) { return req.w > 0 ? req.w : info.defw; }

// The output gets the first outlen bytes of a field of fw bytes that holds
// text right-aligned; blanks follow when outlen is longer than the field.
void emit_right(const XFREQ& req, int fw, const char* text, int len) {
  const int room = output_room(req);
  char* out = output_bytes(req);
  const int lead = std::min(fw - len, room);
  if (lead > 0) memset(out, ' ', static_cast<size_t>(lead));
  const int pos = std::max(lead, 0);
  const int take = std::min(len, room - pos);
  if (take > 0) memcpy(out + pos, text, static_cast<size_t>(take));
  blank_rest(req, pos + std::max(take, 0));
}

int asterisks(int w, char* buf) {
  memset(buf, '*', static_cast<size_t>(w));
  return w;
}

// NaN shows as the missing value ".", the infinities as "I" and "-I".
Rendered special(double v, int w, char* buf) {
  const char* text = std::isnan(v) ? "." : v > 0 ? "I" : "-I";
  const int len = static_cast<int>(strlen(text));
  if (len > w) return {asterisks(w, buf), false};
  memcpy(buf, text, static_cast<size_t>(len));
  return {len, false};
}

// Fixed w.d; a number too long loses decimals, then goes to E notation, then
// shows as asterisks.
Rendered render_fixed(double v, int w, int d, char* buf) {
  if (!std::isfinite(v)) return special(v, w, buf);
  if (!(std::fabs(v) > kPow10[w])) {
    // "0." and the decimals take d + 2 places, so more decimals never fit.
    for (int decimals = std::clamp(d, 0, std::max(w - 2, 0)); decimals >= 0; --decimals) {
      const int len = fixed_text(v, decimals, w, buf);
      if (len >= 0) return {len, true};
    }
  }
  const int len = sci_text(v, w, 0, false, buf);
  if (len >= 0) return {len, false};
  return {asterisks(w, buf), false};
}

void zero_pad(char* buf, int len, int w) {
  const int sign = buf[0] == '-';
  const int zeros = w - len;
  memmove(buf + sign + zeros, buf + sign, static_cast<size_t>(len - sign));
  memset(buf + sign, '0', static_cast<size_t>(zeros));
}

// The value truncated toward zero, in w (below 16) hexadecimal digits: two's
// complement for a negative value, asterisks for one that needs more digits.
int hex_integer(double v, int w, char* buf) {
  if (std::isnan(v)) return special(v, w, buf).len;
  const double t = std::trunc(v);
  if (!(std::fabs(t) < 0x1p63)) return asterisks(w, buf);
  const auto value = static_cast<int64_t>(t);
  const int64_t span = int64_t{1} << (4 * w);
  if (value >= span || value < -span / 2) return asterisks(w, buf);
  auto bits = static_cast<uint64_t>(value);
  for (int i = w - 1; i >= 0; --i, bits >>= 4) buf[i] = "0123456789ABCDEF"[bits & 15];
  return w;
}

int hex_bits(double v, char* buf) {
  uint64_t bits = 0;
  memcpy(&bits, &v, sizeof bits);
  for (int i = 15; i >= 0; --i, bits >>= 4) buf[i] = "0123456789ABCDEF"[bits & 15];
  return 16;
}

// Runs render on the request's number and width; a request without a
// number gets blanks.
template <typename Render>
int put_number(XFREQ& req, const XFINFO& info, Render render) {
  double v = 0;
  if (!read_number(req, v)) {
    blank_rest(req, 0);
    return kXfBadRequest;
  }
  const int fw = field_width(req, info);
  const int w = std::min(fw, static_cast<int>(info.maxw));
  char text[kNumberTextMax];
  const int len = render(v, w, text);
  emit_right(req, fw, text, len);
  return kXfOk;
}

// The common case of put_fixed written straight into the output: a field
// within the entry's largest width and the output's room, and a finite
// number that shows with all the decimals asked, through the integer it
// rounds to. Anything else is left to render_fixed, and nothing is written.
bool put_fixed_in_place(const XFREQ& req, const XFINFO& info) {
  double v = 0;
  if (!read_number(req, v)) return false;
  const int fw = field_width(req, info);
  if (fw > info.maxw || fw > output_room(req)) return false;
  const int d = std::clamp(req.d, 0, std::max(fw - 2, 0));
  if (!fixed_field(v, d, fw, output_bytes(req))) return false;
  blank_rest(req, fw);
  return true;
}

}  // namespace

int put_fixed(XFREQ& req, const XFINFO& info) {
  if (put_fixed_in_place(req, info)) return kXfOk;
  const int d = req.d;
  return put_number(req, info,
                    [d](double v, int w, char* buf) { return render_fixed(v, w, d, buf).len; });
}

int put_zero_padded(XFREQ& req, const XFINFO& info) {
  const int d = req.d;
  return put_number(req, info, [d](double v, int w, char* buf) {
    const Rendered r = render_fixed(v, w, d, buf);
    if (!r.fixed) return r.len;
    zero_pad(buf, r.len, w);
    return w;
  });
}

// E notation with d decimals when they fit (as many as fit when d is 0);
// positive numbers keep a place free for the sign.
int put_sci(XFREQ& req, const XFINFO& info) {
  const int d = req.d;
  return put_number(req, info, [d](double v, int w, char* buf) {
    if (!std::isfinite(v)) return special(v, w, buf).len;
    const int len = sci_text(v, w, d, true, buf);
    return len >= 0 ? len : asterisks(w, buf);
  });
}

// Width 16: the IEEE bits. Narrower: the integer value.
int put_hex_number(XFREQ& req, const XFINFO& info) {
  return put_number(req, info, [](double v, int w, char* buf) {
    return w >= 16 ? hex_bits(v, buf) : hex_integer(v, w, buf);
  });
}

}  // namespace devhost::engine
