// Character informats: the text itself, or bytes decoded from digits. The
// digit informats read the window without its outer blanks and fail on any
// other character that is not a digit of their kind, and on a last group of
// digits that is incomplete. Output beyond XFREQ.outlen is dropped, and
// XFREQ.outused counts the bytes written; with a null XFREQ.out and a positive
// XFREQ.outlen nothing is written and XFREQ.outused counts the whole result.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "devhost/engine/conversions.h"
#include "devhost/engine/engine.h"
#include "devhost/engine/punch_code.h"
#include "devhost/engine/request_io.h"

namespace devhost::engine {
namespace {

constexpr int8_t kNotDigit = -1;
constexpr int8_t kPadding = -2;

// Gives the count characters from first on the values from value on.
constexpr void assign_run(std::array<int8_t, 256>& table, char first, int count, int value) {
  for (int i = 0; i < count; ++i) {
    table[static_cast<uint8_t>(first + i)] = static_cast<int8_t>(value + i);
  }
}

constexpr auto kHexValues = [] {
  std::array<int8_t, 256> table{};
  table.fill(kNotDigit);
  assign_run(table, '0', 10, 0);
  assign_run(table, 'A', 6, 10);
  assign_run(table, 'a', 6, 10);
  return table;
}();

constexpr auto kBase64Values = [] {
  std::array<int8_t, 256> table{};
  table.fill(kNotDigit);
  assign_run(table, 'A', 26, 0);
  assign_run(table, 'a', 26, 26);
  assign_run(table, '0', 10, 52);
  table['+'] = 62;
  table['/'] = 63;
  table['='] = kPadding;
  return table;
}();

// Collects output bytes, keeping those that fit in the request's output, or
// only counting them for a request that measures.
class Output {
 public:
  explicit Output(XFREQ& req)
      : req_(req), out_(output_bytes(req)), room_(output_room(req)), counts_(measures(req)) {}
  void put(char c) {
    if (used_ < room_) {
      out_[used_++] = c;
    } else if (counts_) {
      ++used_;
    }
  }
  int finish(int result) {
    req_.outused = used_;
    return result;
  }

 private:
  XFREQ& req_;
  char* out_;
  int room_;
  bool counts_;
  int used_ = 0;
};

uint8_t byte_at(std::string_view text, size_t i) { return static_cast<uint8_t>(text[i]); }

// The digit of the base that c is, or -1.
template <int kBase>
int digit_of(uint8_t c, const std::array<int8_t, 256>* values) {
  const int digit = values ? (*values)[c] : c - '0';
  return digit >= 0 && digit < kBase ? digit : -1;
}

// Wording of a digit informat's refusals.
struct DigitWords {
  const char* not_digit;
  const char* incomplete;
};

// Why text is refused, the first fault a reader sees first: a byte that is no
// digit, else an incomplete last group, else the group at `above` (above
// 377). Out of line: only a refused text needs it.
template <int kDigits, int kBase>
[[gnu::cold, gnu::noinline]] int refuse_digits(const XFREQ& req, std::string_view text,
                                               const std::array<int8_t, 256>* values,
                                               DigitWords words, const char* above) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (digit_of<kBase>(byte_at(text, i), values) < 0) {
      return refuse(req, text.data() + i, words.not_digit);
    }
  }
  if (text.size() % kDigits != 0) return refuse_text(words.incomplete);
  return refuse(req, above, "begins a group above 377");
}

// Decodes groups of kDigits digits of the given base, each group one byte.
template <int kDigits, int kBase>
int read_digit_groups(XFREQ& req, const std::array<int8_t, 256>* values, DigitWords words) {
  const std::string_view text = trim_blanks(input_window(req, 1));
  Output out(req);
  const auto refuse_at = refuse_digits<kDigits, kBase>;
  if (text.size() % kDigits != 0) return out.finish(refuse_at(req, text, values, words, nullptr));
  for (size_t i = 0; i < text.size(); i += kDigits) {
    int byte = 0;
    for (size_t k = 0; k < kDigits; ++k) {
      const int digit = digit_of<kBase>(byte_at(text, i + k), values);
      if (digit < 0) return out.finish(refuse_at(req, text, values, words, nullptr));
      byte = byte * kBase + digit;
    }
    if (byte > 255) return out.finish(refuse_at(req, text, values, words, text.data() + i));
    out.put(static_cast<char>(byte));
  }
  return out.finish(kXfOk);
}

// "=" may stand only in the last two places of the last group, and a "=" in
// the third place needs one in the fourth.
bool valid_padding(const int8_t (&digits)[4], bool last_group) {
  if (digits[0] == kPadding || digits[1] == kPadding) return false;
  if (digits[2] == kPadding && digits[3] != kPadding) return false;
  return last_group || digits[3] != kPadding;
}

}  // namespace

int read_text(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view text = input_window(req, 1);
  if (measures(req)) {
    req.outused = static_cast<int>(text.size());
    return kXfOk;
  }
  const int n = std::min(static_cast<int>(text.size()), output_room(req));
  if (n > 0) memcpy(output_bytes(req), text.data(), static_cast<size_t>(n));
  req.outused = n;
  return kXfOk;
}

int read_hex(XFREQ& req, const XFINFO& /*info*/) {
  return read_digit_groups<2, 16>(
      req, &kHexValues, {"is not a hexadecimal digit", "the digits do not make whole pairs"});
}

// Three octal digits per byte; a group above 377 is no byte and fails.
int read_octal(XFREQ& req, const XFINFO& /*info*/) {
  return read_digit_groups<3, 8>(
      req, nullptr, {"is not an octal digit", "the digits do not make whole groups of three"});
}

int read_binary(XFREQ& req, const XFINFO& /*info*/) {
  return read_digit_groups<8, 2>(
      req, nullptr, {"is not a binary digit", "the digits do not make whole groups of eight"});
}

// Groups of four digits, three bytes each; the last group may end in "=" or
// "==". Bits left over by the padding are ignored.
int read_base64(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view text = trim_blanks(input_window(req, 1));
  Output out(req);
  for (size_t i = 0; i < text.size(); ++i) {
    if (kBase64Values[byte_at(text, i)] == kNotDigit) {
      return out.finish(refuse(req, text.data() + i, "is not a base64 digit"));
    }
  }
  if (text.size() % 4 != 0) {
    return out.finish(refuse_text("the digits do not make whole groups of four"));
  }
  for (size_t i = 0; i < text.size(); i += 4) {
    int8_t digits[4];
    for (size_t k = 0; k < 4; ++k) digits[k] = kBase64Values[byte_at(text, i + k)];
    if (!valid_padding(digits, i + 4 == text.size())) {
      return out.finish(refuse(req, text.data() + i, "begins a group with = out of place"));
    }
    const int bytes = digits[2] == kPadding ? 1 : digits[3] == kPadding ? 2 : 3;
    uint32_t group = 0;
    for (const int8_t digit : digits) group = (group << 6) | (digit < 0 ? 0u : uint32_t(digit));
    for (int b = 0; b < bytes; ++b) out.put(static_cast<char>(group >> (16 - 8 * b)));
  }
  return out.finish(kXfOk);
}

// Packed decimal: each byte gives two hexadecimal digits, and the last
// byte's low half (the sign) is dropped. The halves are not checked.
int read_packed_hex(XFREQ& req, const XFINFO& /*info*/) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string_view bytes = input_window(req, 1);
  Output out(req);
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.put(kDigits[byte_at(bytes, i) >> 4]);
    if (i + 1 < bytes.size()) out.put(kDigits[byte_at(bytes, i) & 15]);
  }
  return out.finish(kXfOk);
}

// Two bytes of punches per character (punch_code.h); the width counts
// characters.
int read_column_binary(XFREQ& req, const XFINFO& /*info*/) {
  const std::string_view bytes = input_window(req, 2);
  Output out(req);
  if (bytes.size() % 2 != 0) {
    return out.finish(refuse_text("the bytes do not make whole columns of two"));
  }
  for (size_t i = 0; i < bytes.size(); i += 2) {
    const char c = punched_character(byte_at(bytes, i), byte_at(bytes, i + 1));
    if (c == kNoCharacter) {
      return out.finish(refuse(req, bytes.data() + i, "begins a column that is no character"));
    }
    out.put(c);
  }
  return out.finish(kXfOk);
}

}  // namespace devhost::engine
