// Splitting a width off a format name, and reading a signed decimal number.
#include <climits>
#include <cstdint>
#include <cstring>

#include "devhost/engine/blanks.h"
#include "devhost/engine/engine.h"

namespace devhost::engine {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Position of the first byte of text[0, len) that is not a blank, or len.
// Names reach wzrlchr blank-padded, so whole words of blanks are skipped first.
int skip_blanks(const char* text, int len) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  int pos = 0;
  for (; pos + 8 <= len; pos += 8) {
    uint64_t word;
    memcpy(&word, text + pos, sizeof word);
    if (word != kBlanks) break;
  }
  while (pos < len && text[pos] == ' ') ++pos;
  return pos;
}

// The value of the digits text[0, len), or -1 when it exceeds INT_MAX.
int64_t digits_value(const char* text, int len) {
  int64_t value = 0;
  for (int i = 0; i < len; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) return -1;
  }
  return value;
}

// The first n bytes of from, cut or blank-padded to fill size bytes at to.
// Always in line: a call costs as much as the few stores it makes.
[[gnu::always_inline]] inline void write_blank_padded(const char* from, int n, char* to, int size) {
  if (!to || size <= 0) return;
  const int copied = n < size ? n : size;
  if (copied > 0) memcpy(to, from, static_cast<size_t>(copied));
  put_blanks(to + copied, size - copied);
}

}  // namespace

// The host knows one mode, 3; every mode is treated alike. The base name is
// the name without its trailing digits, cut to baselen and blank-padded. The
// result is the number of digits split off (0 when none). Digits worth more
// than INT_MAX are no width: the name is kept whole, so that it resolves to
// no format rather than to a width the caller never wrote.
extern "C" int svc_znamsuf(int /*mode*/, const char* name, int len, char* base, int baselen,
                           int* width) {
  if (!name || len < 0) len = 0;
  int end = len;
  while (end > 0 && is_digit(name[end - 1])) --end;
  const int ndigits = len - end;
  const int64_t value = ndigits > 0 ? digits_value(name + end, ndigits) : -1;
  if (value < 0) {
    write_blank_padded(name, len, base, baselen);
    return 0;
  }
  write_blank_padded(name, end, base, baselen);
  if (width) *width = static_cast<int>(value);
  return ndigits;
}

// Reads [blanks][sign]digits from text[0, len). Returns 0 when digits were
// found, 1 otherwise. A value beyond the range of an int is clamped to
// INT_MIN or INT_MAX, so that it fails any range test instead of wrapping
// into one.
extern "C" int svc_wzrlchr(const char* text, int len, int /*zero*/, int* count, int64_t* value) {
  if (!text || len < 0) len = 0;
  // Most texts start at their number: the blanks are looked for only when
  // there is one.
  int pos = len > 0 && text[0] == ' ' ? skip_blanks(text, len) : 0;
  bool negative = false;
  if (pos < len && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  const int start = pos;
  int64_t magnitude = 0;
  for (; pos < len && is_digit(text[pos]); ++pos) {
    if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (text[pos] - '0');
  }
  const int ndigits = pos - start;
  if (count) *count = ndigits;
  if (ndigits == 0) return 1;
  const int64_t limit = negative ? -static_cast<int64_t>(INT_MIN) : INT_MAX;
  if (magnitude > limit) magnitude = limit;
  if (value) *value = negative ? -magnitude : magnitude;
  return 0;
}

}  // namespace devhost::engine
