// Fuzzes the stand-in host's format engine called directly, as a host calls
// it: a name resolved with xfrname (a catalog name, a near miss or any
// bytes), then one conversion service with the width, decimals, input and
// output length taken from the input; at times with a handle of another
// kind, a released one or none.
//
// The input lies in a heap block of exactly inlen bytes and the output in one
// of exactly outlen bytes, so a read or write past either is caught. Each
// request runs twice, over outputs filled with two different bytes, so that
// a byte a routine promised to write and did not shows as a difference. What
// the routines write is checked against plain reference conversions (the
// encodings the tests share, the decodings written here), and numbers against
// the C library's reading of the text.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/engine/engine.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/encodings.h"

namespace {

using devhost::engine::kXfBadHandle;
using devhost::engine::kXfBadRequest;
using devhost::engine::kXfOk;
using devhost::engine::kXfUnknown;
using devhost::engine::kXfUnreadable;
using fuzz::check;

// Which conversion service a request calls. run sends kPutChar to svc_xfxbpc, kPutNum to
// svc_xfxbpn, kReadChar to svc_xfxbic and kReadNum to svc_xfxbin, and check_result picks the
// matching checker in the same way.
enum class Service { kPutChar, kPutNum, kReadChar, kReadNum };

// The catalog as CATALOG.md lists it, kept apart from the engine's own table
// so that a wrong entry there is caught.
struct Known {
  std::string_view name;
  // Either 'F' for a format or 'I' for an informat. It is compared with the kind given to xfrname,
  // so a kind of any other value matches no entry.
  char kind;
  // The only service the resolved handle may be used with. A request for any other service must
  // come back as kXfBadHandle.
  Service service;
  // Must equal the info.defw that xfrname hands out. check_put_num also uses it as the field width
  // when w is not positive.
  int defw;
  // Must equal info.maxw. check_put_num bounds the shown number's length by it.
  int maxw;
};

// Several names appear twice, once per kind ("$F", "$CHAR", "F", "HEX" and others), so a lookup
// needs both the name and the kind. name_bytes also draws exact names and near misses from this
// table.
constexpr std::array<Known, 22> kKnown = {{
    {"$F", 'F', Service::kPutChar, 200, 32767},
    {"$CHAR", 'F', Service::kPutChar, 200, 32767},
    {"$UPCASE", 'F', Service::kPutChar, 200, 32767},
    {"$HEX", 'F', Service::kPutChar, 4, 32767},
    {"$OCTAL", 'F', Service::kPutChar, 3, 32767},
    {"$BINARY", 'F', Service::kPutChar, 8, 32767},
    {"$BASE64X", 'F', Service::kPutChar, 4, 32767},
    {"F", 'F', Service::kPutNum, 12, 32},
    {"E", 'F', Service::kPutNum, 12, 32},
    {"Z", 'F', Service::kPutNum, 12, 32},
    {"HEX", 'F', Service::kPutNum, 16, 16},
    {"$F", 'I', Service::kReadChar, 32767, 32767},
    {"$CHAR", 'I', Service::kReadChar, 32767, 32767},
    {"$HEX", 'I', Service::kReadChar, 32767, 32767},
    {"$OCTAL", 'I', Service::kReadChar, 32767, 32767},
    {"$BINARY", 'I', Service::kReadChar, 32767, 32767},
    {"$BASE64X", 'I', Service::kReadChar, 32767, 32767},
    {"$PHEX", 'I', Service::kReadChar, 16, 16},
    {"$CB", 'I', Service::kReadChar, 32767, 32767},
    {"F", 'I', Service::kReadNum, 32, 32},
    {"E", 'I', Service::kReadNum, 32, 32},
    {"HEX", 'I', Service::kReadNum, 16, 16},
}};

// Resolves a name the way xfrname must. An empty name stands for "F" and a lone "$" for "$F". For
// example, "" with kind 'F' gives the F format (defw 12), and with kind 'I' gives the F informat
// (defw 32). No match returns null, and the caller then expects kXfUnknown.
const Known* known(std::string_view name, int kind) {
  if (name.empty()) name = "F";
  if (name == "$") name = "$F";
  for (const Known& k : kKnown) {
    if (k.kind == kind && k.name == name) return &k;
  }
  return nullptr;
}

devhost::engine::Context& context() {
  // Made once on the first call and kept for the whole fuzzing run, so every input shares one
  // context. The live_handles check at the end therefore requires each input to release what it
  // resolved.
  static devhost::engine::ContextPtr ctx = devhost::engine::make_context();
  return *ctx;
}

// ---- reference conversions ------------------------------------------------

using testsupport::kBase64Digits;
using testsupport::kHexDigits;

// The reference output of each character format over the raw input bytes. Names without a
// reference give an empty string.
std::string encode(std::string_view name, std::string_view in) {
  std::string bytes(in);
  if (name == "$F" || name == "$CHAR") return bytes;
  if (name == "$HEX") return testsupport::hex_of(bytes);
  if (name == "$OCTAL") return testsupport::octal_of(bytes);
  if (name == "$BINARY") return testsupport::binary_of(bytes);
  if (name == "$BASE64X") return testsupport::base64_of(bytes);
  if (name != "$UPCASE") return {};
  std::string out;
  // Only ASCII a to z are raised, by subtracting 32; every other byte, including bytes above 127,
  // passes through unchanged.
  for (const char c : in) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return out;
}

// Gives c's value in the base, or -1. Letters count only in base 16, in either case. In base 8,
// '9' maps to 9, which is not below 8, so it gives -1.
int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  return v < base ? v : -1;
}

// Strips only the space byte 0x20 from both ends; tabs and other blanks stay.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The bytes a digit informat decodes from text, or nothing when it must refuse it.
std::optional<std::string> decode_groups(std::string_view text, int digits, int base) {
  // Each decoded byte takes exactly `digits` digits, so a length that is not a multiple of that is
  // refused. Empty text decodes to an empty string.
  if (text.size() % static_cast<size_t>(digits) != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += static_cast<size_t>(digits)) {
    int byte = 0;
    for (int k = 0; k < digits; ++k) {
      const int v = digit_value(text[i + static_cast<size_t>(k)], base);
      if (v < 0) return std::nullopt;
      byte = byte * base + v;
    }
    // A group can exceed a byte only in octal. For example, "377" gives 255, but "400" gives 256
    // and is refused.
    if (byte > 255) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::optional<std::string> decode_base64(std::string_view text) {
  // Groups of four characters. A pad '=' may stand only in the last group at position 2 or 3, and
  // no digit may follow a pad.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    int pads = 0;
    for (size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // For '\0', strchr would find the table's terminator and return a non-null pointer, so a NUL
      // byte is sent to the refusal branch explicitly.
      const char* at = c == '\0' ? nullptr : std::strchr(kBase64Digits, c);
      if (c == '=') {
        if (!last || k < 2) return std::nullopt;
        ++pads;
      } else if (at == nullptr || pads > 0) {
        return std::nullopt;
      }
      // A pad contributes six zero bits, so the group still fills 24 bits.
      group = group << 6 | (at != nullptr ? static_cast<uint32_t>(at - kBase64Digits) : 0u);
    }
    // Takes 3 - pads bytes from the top of the 24-bit group, shifting by 16, 8 and then 0. Two
    // pads therefore leave only the top byte.
    for (int b = 0; b < 3 - pads; ++b) out += static_cast<char>(group >> (16 - 8 * b));
  }
  return out;
}

std::optional<std::string> decode_text(std::string_view name, std::string_view window) {
  // The plain informats copy the window as it is, blanks included. The digit informats below trim
  // spaces first.
  if (name == "$F" || name == "$CHAR") return std::string(window);
  if (name == "$HEX") return decode_groups(trimmed(window), 2, 16);
  if (name == "$OCTAL") return decode_groups(trimmed(window), 3, 8);
  if (name == "$BINARY") return decode_groups(trimmed(window), 8, 2);
  if (name == "$BASE64X") return decode_base64(trimmed(window));
  // Only $PHEX reaches this point, because check_read_char returns earlier for $CB. Each byte
  // gives the digit of its high nibble, and every byte but the last also gives the digit of its
  // low nibble. So bytes 0x12 0x34 give the digits for 1, 2 and 3.
  std::string out;  // $PHEX
  for (size_t i = 0; i < window.size(); ++i) {
    const auto b = static_cast<uint8_t>(window[i]);
    out += kHexDigits[b >> 4];
    if (i + 1 < window.size()) out += kHexDigits[b & 15];
  }
  return out;
}

// Accepts an optional sign, then digits with at most one point and at least one digit, then an
// optional exponent that has its own optional sign and at least one digit, and nothing after. For
// example, "5." and "1e+3" pass, while ".", "1e" and "1.2.3" fail.
bool is_decimal_syntax(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && !point) {
      point = true;
    } else if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != 'e' && s[i] != 'E') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t begin = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  return i > begin && i == s.size();
}

// The number text stands for, as the C library reads it, with d implied
// decimals when it has no point; nothing when it is no number or overflows.
std::optional<double> decimal_value(std::string_view text, int d) {
  if (!is_decimal_syntax(text)) return std::nullopt;
  std::string s(text);
  // Implied decimals apply only when the text has no point. For example, "123" with d = 2 becomes
  // "123e-2", which is 1.23. "12E3" with d = 1 becomes "12e2", which is 1200.
  if (d > 0 && s.find('.') == std::string::npos) {
    // The digits times 10^(exponent - d); an exponent is held below 10^15,
    // far beyond where any of these numbers overflows or vanishes.
    const size_t e = std::min(s.find_first_of("eE"), s.size());
    long long exponent = 0;
    size_t i = e + 1;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    for (; i < s.size(); ++i)
      exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000'000'000LL);
    if (negative) exponent = -exponent;
    s = s.substr(0, e) + "e" + std::to_string(exponent - d);
  }
  const double v = std::strtod(s.c_str(), nullptr);
  // Overflow to infinity counts as no number. Underflow to zero still counts as a number.
  if (std::isinf(v)) return std::nullopt;
  return v;
}

// ---- the request ------------------------------------------------------------

int width(FuzzedDataProvider& in) {
  // Case 0 gives any int and case 1 a picked edge value. The other four of the six cases give a
  // small width from -3 to 40.
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      return in.ConsumeIntegral<int>();
    case 1:
      // The values sit on either side of the catalog's maxw limits of 16, 32 and 32767, and at the
      // ends of the int range.
      return in.PickValueInArray({INT_MIN, -1, 0, 15, 16, 17, 31, 32, 33, 32767, 32768, INT_MAX});
    default:
      return in.ConsumeIntegralInRange<int>(-3, 40);
  }
}

int decimals(FuzzedDataProvider& in) {
  // One time in eight, any int. Otherwise a value from -2 to 34, which covers negative, zero and
  // large decimal counts.
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int>();
  return in.ConsumeIntegralInRange<int>(-2, 34);
}

// Text for the numeric informats: digits, points, signs, exponents, blanks.
std::vector<uint8_t> number_text(FuzzedDataProvider& in) {
  // Repeated entries such as '0', '.', '-' and ' ' come up more often once the bytes are mapped
  // through this table.
  static constexpr std::array<uint8_t, 20> kAlphabet = {'0', '1', '5', '9', '0', '7', '.',
                                                        '.', '-', '+', 'E', 'e', ' ', ' ',
                                                        '3', 'A', 'f', '2', '4', '8'};
  std::vector<uint8_t> bytes = fuzz::text_bytes(in, 80);
  if (in.ConsumeBool()) {
    // On half the inputs, each byte is replaced by the table entry at its value modulo 20, leaving
    // text made only of number characters.
    for (auto& b : bytes) b = kAlphabet[b % kAlphabet.size()];
  }
  return bytes;
}

std::vector<uint8_t> input(FuzzedDataProvider& in, Service service) {
  // Fifteen times in sixteen, a numeric format gets the eight bytes of a double. Otherwise it gets
  // text, so check_put_num also sees inputs that are not a double's length.
  if (service == Service::kPutNum && in.ConsumeIntegralInRange<int>(0, 15) != 0) {
    const double v = in.ConsumeBool() ? fuzz::number(in) : in.ConsumeFloatingPoint<double>();
    std::vector<uint8_t> bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
  }
  if (service == Service::kReadNum) return number_text(in);
  return fuzz::text_bytes(in, 300);
}

// One call as it is given to a service, kept so that the same request can be run twice and
// described on failure.
struct Request {
  const Known* entry = nullptr;  // what the handle resolves to, or null
  Service service{};
  int w = 0;
  int d = 0;
  std::vector<uint8_t> in;
  // When set, the service receives a null input pointer even though in still holds bytes.
  bool in_null = false;
  // Usually in.size(). One time in sixteen it is a value from -3 to in.size(), so it is never
  // above the bytes held. input_bytes takes only the first inlen bytes.
  int inlen = 0;
  bool out_null = false;
  // May be -2 or -1. run then gives a zero-length output block.
  int outlen = 0;
};

struct Result {
  // -1 until the service's status is stored.
  int status = -1;
  int outused = -1;
  // The output block's bytes after the call, including any bytes the service left untouched.
  std::string out;
  char fill = 0;  // the byte the output held before the call

  // Whether the output from `from` on holds only the byte it was filled with.
  [[nodiscard]] bool untouched_from(size_t from) const {
    // True from any offset at or past the end. Otherwise, every byte from `from` on must still
    // equal fill.
    return from >= out.size() || out.find_first_not_of(fill, from) == std::string::npos;
  }
};

Result run(const Request& r, void* handle, uint8_t fill) {
  fuzz::ExactBytes in(r.in, r.in.size() % 8);
  // A negative outlen is clamped to zero, so the output block is empty.
  const std::string filled(static_cast<size_t>(std::max(r.outlen, 0)), static_cast<char>(fill));
  fuzz::ExactBytes out(filled.data(), filled.size(), fill % 8);
  XFREQ req{};
  req.w = r.w;
  req.d = r.d;
  req.in = r.in_null ? nullptr : in.data();
  req.inlen = r.inlen;
  req.out = r.out_null ? nullptr : out.data();
  req.outlen = r.outlen;
  // Preset to a value no service should return, so a service that never sets outused shows as -7.
  req.outused = -7;
  int status = -1;
  switch (r.service) {
    case Service::kPutChar:
      status = devhost::engine::svc_xfxbpc(&req, handle);
      break;
    case Service::kPutNum:
      status = devhost::engine::svc_xfxbpn(&req, handle);
      break;
    case Service::kReadChar:
      status = devhost::engine::svc_xfxbic(&req, handle);
      break;
    case Service::kReadNum:
      status = devhost::engine::svc_xfxbin(&req, handle);
      break;
  }
  // No service may change its input block.
  check(in.str() == std::string(r.in.begin(), r.in.end()), "the input changed");
  return {status, req.outused, out.str(), static_cast<char>(fill)};
}

std::string describe(const Request& r, const Result& a) {
  return "entry " + (r.entry ? std::string(r.entry->name) + " " + r.entry->kind : "(none)") +
         " service " + std::to_string(static_cast<int>(r.service)) + " w " + std::to_string(r.w) +
         " d " + std::to_string(r.d) + " in " +
         (r.in_null ? "(null)" : fuzz::hex(r.in.data(), r.in.size())) + " inlen " +
         std::to_string(r.inlen) + " out " + (r.out_null ? "(null)" : "buffer") + " outlen " +
         std::to_string(r.outlen) + "\nstatus " + std::to_string(a.status) + " outused " +
         std::to_string(a.outused) + " out " + fuzz::hex(a.out.data(), a.out.size());
}

// A null input or an inlen of zero or less counts as no input bytes.
std::string_view input_bytes(const Request& r) {
  if (r.in_null || r.inlen <= 0) return {};
  return {reinterpret_cast<const char*>(r.in.data()), static_cast<size_t>(r.inlen)};
}

// w counts units of `unit` bytes, and a negative w takes the whole input. For example, w = 3 with
// unit 2 over a 10-byte input gives the first 6 bytes, and w = 0 gives none.
std::string_view window(const Request& r, size_t unit) {
  const std::string_view in = input_bytes(r);
  if (r.w < 0) return in;
  return in.substr(0, std::min(in.size(), static_cast<size_t>(r.w) * unit));
}

// The bytes a service may write: outlen when there is an output, else zero.
size_t room(const Request& r) {
  return !r.out_null && r.outlen > 0 ? static_cast<size_t>(r.outlen) : 0;
}

// A null output with a positive outlen asks only for the length, which comes back in outused.
bool measures(const Request& r) { return r.out_null && r.outlen > 0; }

void check_put_char(const Request& r, const Result& a, const std::string& detail) {
  check(a.status == kXfOk, "character format failed", detail);
  const std::string enc = encode(r.entry->name, input_bytes(r));
  // The width cuts the encoding, and a negative width keeps all of it. For example, $HEX over "ab"
  // encodes to 4 characters, and w = 3 leaves a field of 3.
  const size_t field = r.w >= 0 ? std::min(static_cast<size_t>(r.w), enc.size()) : enc.size();
  if (measures(r)) {
    // A measurement reports the field length, capped at INT32_MAX.
    check(a.outused == static_cast<int>(std::min<size_t>(field, INT32_MAX)),
          "measured length differs from the reference", detail);
    return;
  }
  // The field, cut to the output's room and padded with blanks to outlen. A 3-character field in
  // an outlen of 5 gives the field plus 2 blanks.
  std::string expected = enc.substr(0, std::min(field, room(r)));
  expected.resize(room(r), ' ');
  check(a.out == expected, "character format differs from the reference", detail);
}

// After an unreadable input, last_refusal must give a non-empty reason and a byte position from -1
// up to the last input byte.
void check_refusal(const Request& r, const std::string& detail) {
  const devhost::engine::Refusal why = devhost::engine::last_refusal();
  check(why.why != nullptr && why.why[0] != '\0', "refusal without a reason", detail);
  check(why.at >= -1 && why.at < static_cast<int>(input_bytes(r).size()),
        "refusal names a byte outside the input", detail);
}

void check_read_char(const Request& r, const Result& a, const std::string& detail) {
  // $CB reads two bytes per column, so its window is twice w bytes long.
  const size_t unit = r.entry->name == "$CB" ? 2 : 1;
  const std::string_view text = window(r, unit);
  check(a.status == kXfOk || a.status == kXfUnreadable, "character informat status", detail);
  // A measurement may report any length. A real output must report no more bytes than the room it
  // had.
  check(measures(r) ? a.outused >= 0 : a.outused >= 0 && static_cast<size_t>(a.outused) <= room(r),
        "outused outside the output", detail);
  check(a.untouched_from(static_cast<size_t>(std::max(a.outused, 0))), "written past outused",
        detail);
  if (a.status == kXfUnreadable) check_refusal(r, detail);
  // $CB has no reference decoding here. Only its measured length is checked: half the window, one
  // character per two columns.
  if (r.entry->name == "$CB") {
    check(a.status != kXfOk || !measures(r) || static_cast<size_t>(a.outused) == text.size() / 2,
          "$CB measured another length than a character per column", detail);
    return;
  }
  const std::optional<std::string> expected = decode_text(r.entry->name, text);
  // The service must succeed exactly when the reference decoding succeeds.
  check((a.status == kXfOk) == expected.has_value(), "informat accepts what the reference does not",
        detail);
  if (!expected) return;
  if (measures(r)) {
    check(static_cast<size_t>(a.outused) == expected->size(), "measured length differs", detail);
    return;
  }
  // The decoded bytes are cut to the room. If 10 bytes decode into an outlen of 4, outused must be
  // 4 and the first 4 bytes must match.
  const size_t n = std::min(expected->size(), room(r));
  check(static_cast<size_t>(a.outused) == n && a.out.compare(0, n, *expected, 0, n) == 0,
        "informat output differs from the reference", detail);
}

void check_read_num(const Request& r, const Result& a, const std::string& detail) {
  // The result is a double, so an output that is null or shorter than 8 bytes must be refused
  // before anything is read.
  if (r.out_null || r.outlen < 8) {
    check(a.status == kXfBadRequest, "no room for the double and not refused", detail);
    return;
  }
  check(a.status == kXfOk || a.status == kXfUnreadable, "numeric informat status", detail);
  check(a.untouched_from(8), "numeric informat wrote past its double", detail);
  if (a.status == kXfUnreadable) check_refusal(r, detail);
  double v = 0;
  std::memcpy(&v, a.out.data(), sizeof v);
  const std::string_view field = trimmed(window(r, 1));
  std::optional<double> expected;
  // A field that is blank or a lone point reads as a missing value, which is NaN.
  if (field.empty() || field == ".") {
    expected = std::numeric_limits<double>::quiet_NaN();
  } else if (r.entry->name == "HEX") {
    uint64_t bits = 0;
    // More than 16 hex digits can never be accepted.
    bool digits = field.size() <= 16;
    for (const char c : field) {
      const int h = digit_value(c, 16);
      digits = digits && h >= 0;
      bits = bits << 4 | static_cast<uint64_t>(std::max(h, 0));
    }
    if (digits) {
      // Exactly 16 digits give the double's bit pattern. Fewer digits give an unsigned integer
      // value, so "41" reads as 65.0.
      expected = field.size() == 16 ? std::bit_cast<double>(bits) : static_cast<double>(bits);
    }
  } else {
    // A zero or negative d means no implied decimals.
    expected = decimal_value(field, r.d > 0 ? r.d : 0);
  }
  check((a.status == kXfOk) == expected.has_value(),
        "numeric informat accepts what the reference does not", detail);
  if (!expected) return;
  // Any NaN matches any NaN. Every other value must match bit for bit, so -0.0 and 0.0 count as
  // different.
  const bool same = std::isnan(*expected)
                        ? std::isnan(v)
                        : std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(*expected);
  check(same, "numeric informat read another number than the reference", detail);
}

// The shown text of a number: its value must be within half a unit of its
// last shown digit from the double's.
void check_number_text(std::string_view name, double v, std::string_view text,
                       const std::string& detail) {
  // A field of only asterisks, or an empty one, shows that the number did not fit. Nothing more is
  // checked for it.
  if (text.find_first_not_of('*') == std::string_view::npos) return;
  if (name == "HEX" && text.size() == 16) {
    check(std::strtoull(std::string(text).c_str(), nullptr, 16) == std::bit_cast<uint64_t>(v),
          "HEX16 differs from the bits", detail);
    return;
  }
  if (std::isnan(v)) {
    check(text == ".", "NaN not shown as .", detail);
    return;
  }
  // A shorter HEX field may show the integer part as two's complement in 4 bits per digit, or as a
  // plain value. "FF" has span 256, so it reads as -1 or 255, and a truncated v of either value
  // passes.
  if (name == "HEX") {
    const long long t = std::strtoll(std::string(text).c_str(), nullptr, 16);
    const int digits = static_cast<int>(text.size());
    const long long span = 1LL << (4 * digits);
    const long long value = t >= span / 2 ? t - span : t;
    check(std::trunc(v) == static_cast<double>(value) || std::trunc(v) == static_cast<double>(t),
          "HEX shows another integer", detail);
    return;
  }
  if (std::isinf(v)) {
    // Infinity is shown as "I" or "-I", with nothing else in the text.
    check(text == (v > 0 ? "I" : "-I"), "infinity shown wrongly", detail);
    return;
  }
  // A minus sign needs a nonzero digit before any exponent. "-0.00" fails, while "-0.01" passes.
  check(text[0] != '-' || text.find_first_of("123456789") < text.find_first_of("Ee"),
        "a minus sign before digits that are all zero", detail);
  const std::string s(text);
  const size_t e = s.find('E');
  const size_t point = s.find('.');
  const long exponent = e == std::string::npos ? 0 : std::strtol(s.c_str() + e + 1, nullptr, 10);
  const size_t end = e == std::string::npos ? s.size() : e;
  const long shown = point == std::string::npos ? 0 : static_cast<long>(end - point - 1);
  // Half a unit of the last shown digit is 0.5 times 10 to the power of (exponent minus digits
  // after the point). "1.25E3" gives 0.5 times 10 to the 1st, so v must lie within 5 of 1250.
  const long double half = 0.5L * std::pow(10.0L, static_cast<long double>(exponent - shown));
  const long double p = std::strtold(s.c_str(), nullptr);
  const long double error = std::fabs(p - static_cast<long double>(v));
  // A small relative slack allows for rounding in the long double arithmetic.
  check(error <= half * (1 + 1e-12L) + std::fabs(static_cast<long double>(v)) * 1e-18L,
        "number shown more than half a digit off", detail);
}

void check_put_num(const Request& r, const Result& a, const std::string& detail) {
  const std::string_view in = input_bytes(r);
  // With fewer than 8 input bytes there is no double to show. The service must refuse and leave
  // any output all blank.
  if (in.size() < sizeof(double)) {
    check(a.status == kXfBadRequest &&
              (r.out_null || a.out.find_first_not_of(' ') == std::string::npos),
          "format without a number not refused with blanks", detail);
    return;
  }
  check(a.status == kXfOk, "numeric format failed", detail);
  if (r.out_null) return;
  // The field is w wide when w is positive, else the entry's default width.
  const auto fw = static_cast<size_t>(r.w > 0 ? r.w : r.entry->defw);
  // When the output is shorter than the field, the layout is not checked.
  if (a.out.size() < fw) return;
  check(a.out.find_first_not_of(' ', fw) == std::string::npos, "no blanks after the field", detail);
  const std::string_view field(a.out.data(), fw);
  // The number is right-aligned: leading blanks, then one run of characters with no blank inside.
  const size_t first = field.find_first_not_of(' ');
  check(first != std::string_view::npos, "a blank field", detail);
  const std::string_view text = field.substr(first);
  check(text.find(' ') == std::string_view::npos, "blanks inside the number", detail);
  check(text.size() <= std::min(fw, static_cast<size_t>(r.entry->maxw)),
        "number wider than the width", detail);
  double v = 0;
  std::memcpy(&v, in.data(), sizeof v);
  check_number_text(r.entry->name, v, text, detail);
}

// What must hold of a request and its result, whatever the input.
void check_result(const Request& r, const Result& a, const Result& b) {
  const std::string detail = describe(r, a);
  // The two runs differ only in their fill byte, so status and outused must match.
  check(a.status == b.status && a.outused == b.outused, "two runs differ", detail);
  // A format with no output writes nothing; one with an output writes all of it.
  const bool format =
      !r.out_null && (r.service == Service::kPutChar || r.service == Service::kPutNum);
  // The fill bytes 0xA5 and 0x5A differ in every bit, so equal outputs mean that every output byte
  // was written.
  if (format) check(a.out == b.out, "format left output bytes unwritten", detail);
  if (r.out_null) check(a.untouched_from(0), "written without an output", detail);
  // A request with no entry (unresolved or released) or with another service must be refused with
  // kXfBadHandle, and a refused format must leave its output all blank.
  if (r.entry == nullptr || r.entry->service != r.service) {
    check(a.status == kXfBadHandle, "a foreign or released handle was used", detail);
    if (format) {
      check(a.out.find_first_not_of(' ') == std::string::npos, "refused format not blank", detail);
    }
    return;
  }
  switch (r.service) {
    case Service::kPutChar:
      return check_put_char(r, a, detail);
    case Service::kReadChar:
      return check_read_char(r, a, detail);
    case Service::kReadNum:
      return check_read_num(r, a, detail);
    case Service::kPutNum:
      return check_put_num(r, a, detail);
  }
}

// znamsuf and wzrlchr over the name's bytes, against plain readings of them.
void check_name_services(const std::string& name, int baselen) {
  const fuzz::ExactBytes text(name.data(), name.size(), name.size() + 3);
  const std::string detail =
      "name " + fuzz::hex(name.data(), name.size()) + " baselen " + std::to_string(baselen);

  // The reference takes the trailing digits as the width. "F12" splits into "F" and 12, while
  // "$HEX" has no width.
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  long long width = -1;
  // Accumulation stops once the value passes INT_MAX, so it cannot overflow.
  for (size_t i = end; i < name.size() && width < INT_MAX + 1LL; ++i) {
    width = std::max(width, 0LL) * 10 + (name[i] - '0');
  }
  // A width above INT_MAX counts as no width, and the whole name is the base.
  if (width > INT_MAX) {
    width = -1;
    end = name.size();
  }
  // The base output is filled with 0x7f, so a byte the service does not write stays visible.
  const std::string blanks(static_cast<size_t>(baselen), '\x7f');
  fuzz::ExactBytes base(blanks.data(), blanks.size());
  int got = -5;
  const int digits =
      devhost::engine::svc_znamsuf(3, text.data(), text.size(), base.data(), baselen, &got);
  std::string expected = name.substr(0, std::min(end, blanks.size()));
  expected.resize(blanks.size(), ' ');
  // Expects the count of trailing digits (or 0), the base cut or blank-padded to baselen, and got
  // untouched at -5 when there is no width.
  check(digits == (width < 0 ? 0 : static_cast<int>(name.size() - end)) && base.str() == expected &&
            got == (width < 0 ? -5 : width),
        "znamsuf split another width off", detail);

  // The reference reading skips leading spaces, then takes an optional sign and then digits. The
  // magnitude is capped at 2^40 and the value clamped to the int range. "  -12x" gives a count of
  // 2 and a value of -12.
  size_t pos = name.find_first_not_of(' ');
  pos = pos == std::string::npos ? name.size() : pos;
  const bool negative = pos < name.size() && name[pos] == '-';
  if (pos < name.size() && (name[pos] == '-' || name[pos] == '+')) ++pos;
  long long magnitude = 0;
  int count = 0;
  for (; pos < name.size() && name[pos] >= '0' && name[pos] <= '9'; ++pos, ++count) {
    magnitude = std::min(magnitude * 10 + (name[pos] - '0'), 1LL << 40);
  }
  const long long value =
      std::clamp(negative ? -magnitude : magnitude, INT_MIN * 1LL, INT_MAX * 1LL);
  int n = -5;
  int64_t read = -5;
  const int r = devhost::engine::svc_wzrlchr(text.data(), text.size(), 0, &n, &read);
  // Without digits, the service must return 1, report a count of 0 and leave read at -5.
  check(r == (count > 0 ? 0 : 1) && n == count && read == (count > 0 ? value : -5),
        "wzrlchr read another number", detail);
}

std::string name_bytes(FuzzedDataProvider& in) {
  // Arbitrary bytes, a near miss, or an exact catalog name (cases 2 and 3, so half of all picks).
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
      const std::vector<uint8_t> b = fuzz::text_bytes(in, 12);
      return {b.begin(), b.end()};
    }
    case 1: {  // a near miss: a catalog name with a byte changed, added or cut
      std::string name(in.PickValueInArray(kKnown).name);
      // at may equal the name's length. A byte can then only be appended, or the name cut to its
      // full length, which leaves it unchanged.
      const auto at = in.ConsumeIntegralInRange<size_t>(0, name.size());
      const char c = in.ConsumeIntegral<char>();
      if (in.ConsumeBool() && at < name.size()) {
        name[at] = c;
      } else if (in.ConsumeBool()) {
        name.insert(at, 1, c);
      } else {
        name.resize(at);
      }
      return name;
    }
    default:
      return std::string(in.PickValueInArray(kKnown).name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  devhost::engine::Context& ctx = context();
  // One time in sixteen, any int, which no catalog entry matches. Otherwise 'F' or 'I' with equal
  // odds.
  const int kind = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<int>()
                   : in.ConsumeBool()                         ? 'F'
                                                              : 'I';
  const std::string name = name_bytes(in);
  // The name services are checked on every name, whether or not it resolves.
  check_name_services(name, in.ConsumeIntegralInRange<int>(0, 16));
  const fuzz::ExactBytes name_block(name.data(), name.size(), name.size());
  // One time in 32, a length of -1, which xfrname must refuse with kXfBadRequest.
  const int len = in.ConsumeIntegralInRange<int>(0, 31) == 0 ? -1 : name_block.size();
  XFINFO info{};
  void* handle = nullptr;
  const int resolved =
      devhost::engine::svc_xfrname(&ctx, name_block.data(), len, kind, &info, &handle);
  const Known* expected = len < 0 ? nullptr : known(name, kind);
  const std::string named = "name " + fuzz::hex(name.data(), name.size()) + " kind " +
                            std::to_string(kind) + " result " + std::to_string(resolved);
  check(resolved == (len < 0    ? kXfBadRequest
                     : expected ? kXfOk
                                : kXfUnknown),
        "xfrname resolved against the catalog", named);
  if (resolved == kXfOk) {
    check(handle != nullptr && info.defw == expected->defw && info.maxw == expected->maxw,
          "xfrname handed out other attributes", named);
  }

  Request r;
  r.entry = resolved == kXfOk ? expected : nullptr;
  // Seven times in eight, the handle's own service. Otherwise any of the four, which may not match
  // the handle.
  r.service = r.entry != nullptr && in.ConsumeIntegralInRange<int>(0, 7) != 0
                  ? r.entry->service
                  : static_cast<Service>(in.ConsumeIntegralInRange<int>(0, 3));
  // One time in sixteen, a resolved handle is released before use. Clearing entry makes
  // kXfBadHandle the expected status.
  const bool released = r.entry != nullptr && in.ConsumeIntegralInRange<int>(0, 15) == 0;
  if (released) {
    check(devhost::engine::svc_xfrdel(&ctx, handle) == kXfOk, "xfrdel refused its handle", named);
    r.entry = nullptr;
  }
  r.w = width(in);
  r.d = decimals(in);
  r.in = input(in, r.service);
  r.in_null = in.ConsumeIntegralInRange<int>(0, 31) == 0;
  r.inlen = in.ConsumeIntegralInRange<int>(0, 15) == 0
                ? in.ConsumeIntegralInRange<int>(-3, static_cast<int>(r.in.size()))
                : static_cast<int>(r.in.size());
  r.out_null = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  // Half the time a short output up to 40 bytes, otherwise up to 1200. Both ranges start at -2.
  r.outlen = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 40)
                              : in.ConsumeIntegralInRange<int>(-2, 1200);

  const Result a = run(r, handle, 0xA5);
  const Result b = run(r, handle, 0x5A);
  check_result(r, a, b);
  // A handle resolved here and not already released is released now, so that the next check can
  // require no live handles.
  if (resolved == kXfOk && !released) {
    check(devhost::engine::svc_xfrdel(&ctx, handle) == kXfOk, "xfrdel refused its handle", named);
  }
  // Each input must leave the shared context with no live handles.
  check(devhost::engine::live_handles(ctx) == 0, "a handle left live", named);
  return 0;
}
