// Character formats: the text itself, upper-cased, or encoded as digits.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "devhost/engine/conversions.h"
#include "devhost/engine/engine.h"
#include "devhost/engine/request_io.h"

namespace devhost::engine {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr auto kHexPairs = [] {
  std::array<char, 512> table{};
  for (size_t b = 0; b < 256; ++b) {
    table[2 * b] = kHexDigits[b >> 4];
    table[2 * b + 1] = kHexDigits[b & 15];
  }
  return table;
}();

constexpr auto kBitOctets = [] {
  std::array<char, 2048> table{};
  for (size_t b = 0; b < 256; ++b) {
    for (size_t bit = 0; bit < 8; ++bit) table[8 * b + bit] = (b >> (7 - bit)) & 1 ? '1' : '0';
  }
  return table;
}();

// How many bytes of output the field gets: the width (the natural length when
// the width is negative), no more than the encoding of the whole input and no
// more than the room at XFREQ.out.
int field_limit(const XFREQ& req, int64_t natural) {
  const int64_t field = req.w >= 0 ? req.w : natural;
  return static_cast<int>(std::min({field, natural, int64_t{output_room(req)}}));
}

// A request that measures (request_io.h) gets in XFREQ.outused the length of
// the encoding that the width lets through, blanks not counted: all of it
// when the width is negative. Nothing is written.
bool measured(XFREQ& req, int64_t natural) {
  if (!measures(req)) return false;
  const int64_t field = req.w >= 0 ? std::min(int64_t{req.w}, natural) : natural;
  req.outused = static_cast<int>(std::min(field, int64_t{INT32_MAX}));
  return true;
}

// Writes kDigits digits per input byte, cut to the field; blanks fill the rest.
template <int kDigits, typename Encode>
int put_digits(XFREQ& req, Encode encode) {
  const std::string_view in = input_bytes(req);
  if (measured(req, int64_t{kDigits} * static_cast<int64_t>(in.size()))) return kXfOk;
  const int limit = field_limit(req, int64_t{kDigits} * static_cast<int64_t>(in.size()));
  char* out = output_bytes(req);
  int pos = 0;
  for (size_t i = 0; pos + kDigits <= limit; ++i, pos += kDigits) {
    encode(static_cast<uint8_t>(in[i]), out + pos);
  }
  if (pos < limit) {
    char last[kDigits];
    encode(static_cast<uint8_t>(in[static_cast<size_t>(pos / kDigits)]), last);
    memcpy(out + pos, last, static_cast<size_t>(limit - pos));
    pos = limit;
  }
  blank_rest(req, pos);
  return kXfOk;
}

void encode_base64_group(const uint8_t* bytes, size_t n, char* digits) {
  const uint32_t group = (uint32_t{bytes[0]} << 16) | (n > 1 ? uint32_t{bytes[1]} << 8 : 0) |
                         (n > 2 ? uint32_t{bytes[2]} : 0);
  digits[0] = kBase64Digits[(group >> 18) & 63];
  digits[1] = kBase64Digits[(group >> 12) & 63];
  digits[2] = n > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
  digits[3] = n > 2 ? kBase64Digits[group & 63] : '=';
}

}  // namespace

int put_text(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view in = input_bytes(req);
  if (measured(req, static_cast<int64_t>(in.size()))) return kXfOk;
  const int limit = field_limit(req, static_cast<int64_t>(in.size()));
  if (limit > 0) memcpy(output_bytes(req), in.data(), static_cast<size_t>(limit));
  blank_rest(req, limit);
  return kXfOk;
}

// Upper-cases the ASCII letters; every other byte passes unchanged.
int put_upcase(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view in = input_bytes(req);
  if (measured(req, static_cast<int64_t>(in.size()))) return kXfOk;
  const int limit = field_limit(req, static_cast<int64_t>(in.size()));
  char* out = output_bytes(req);
  for (int i = 0; i < limit; ++i) {
    const char c = in[static_cast<size_t>(i)];
    out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  blank_rest(req, limit);
  return kXfOk;
}

int put_hex(XFREQ& req, const XFINFO& /*info*/) {
  return put_digits<2>(req, [](uint8_t b, char* d) { memcpy(d, &kHexPairs[size_t{2} * b], 2); });
}

int put_octal(XFREQ& req, const XFINFO& /*info*/) {
  return put_digits<3>(req, [](uint8_t b, char* d) {
    d[0] = static_cast<char>('0' + (b >> 6));
    d[1] = static_cast<char>('0' + ((b >> 3) & 7));
    d[2] = static_cast<char>('0' + (b & 7));
  });
}

int put_binary(XFREQ& req, const XFINFO& /*info*/) {
  return put_digits<8>(req, [](uint8_t b, char* d) { memcpy(d, &kBitOctets[size_t{8} * b], 8); });
}

// Four digits for every three bytes or part of them, with "=" padding.
int put_base64(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view in = input_bytes(req);
  const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
  if (measured(req, (static_cast<int64_t>(in.size()) + 2) / 3 * 4)) return kXfOk;
  const int limit = field_limit(req, (static_cast<int64_t>(in.size()) + 2) / 3 * 4);
  char* out = output_bytes(req);
  int pos = 0;
  size_t i = 0;
  for (; pos + 4 <= limit; i += 3, pos += 4)
    encode_base64_group(bytes + i, in.size() - i, out + pos);
  if (pos < limit) {
    char last[4];
    encode_base64_group(bytes + i, in.size() - i, last);
    memcpy(out + pos, last, static_cast<size_t>(limit - pos));
    pos = limit;
  }
  blank_rest(req, pos);
  return kXfOk;
}

}  // namespace devhost::engine
