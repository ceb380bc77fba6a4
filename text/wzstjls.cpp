// wzstjls, the exported justification of a text in place (left, right,
// centre), called by hosts; and text::justify, the same without results, which
// fncput calls for an alignment suffix.

#include <cstdint>
#include <cstring>

#include "module/exports.h"
#include "text/content.h"
#include "text/justify.h"
#include "text/short_moves.h"

namespace {

void store(int* at, int value) {
  if (at != nullptr) *at = value;
}

void store_results(int* trimmed, int* start, int t, int at) {
  store(trimmed, t);
  store(start, at);
}

// Where the content starts after justification; other modes leave it at s.
int target_start(int mode, int len, int s, int t) {
  switch (mode & ~0x20) {
    case 'L':
      return 0;
    case 'R':
      return len - t;
    case 'C':  // odd spare blanks go to the right; t <= len, so no sign to mind
      return static_cast<int>(static_cast<unsigned>(len - t) / 2);
    default:
      return s;
  }
}

// The bytes the content leaves when it moves from s to at.
unsigned char* left_behind(unsigned char* text, int s, int at, int t) {
  return at < s ? text + at + t : text + s;
}

int distance(int s, int at) { return at < s ? s - at : at - s; }

// Texts of 4 to 16 bytes are read and written as two pieces that may overlap,
// the first and the last four or eight bytes; nothing outside the text is
// touched. A piece is held as marks: byte i, exclusive-or a blank, in bits 8i
// to 8i + 7 of a word. Blanks mark as zero bytes, and so does every byte that
// a shift brings in.

// 4 to 8 bytes, whose marks fit one word: the content moves by a shift of it.
template <bool kReport>
[[gnu::noinline]] void justify_word(unsigned char* p, unsigned n, int mode, int* trimmed,
                                    int* start) {
  if (!kReport) trimmed = start = nullptr;
  constexpr uint32_t kBlanks = 0x20202020;
  const uint64_t tail = text::load<uint32_t>(p + n - 4) ^ kBlanks;
  const uint64_t marks = (text::load<uint32_t>(p) ^ kBlanks) | tail << (8 * (n - 4));
  if (marks == 0) return store_results(trimmed, start, 0, 0);
  const int s = __builtin_ctzll(marks) >> 3;
  const int t = 8 - (__builtin_clzll(marks) >> 3) - s;
  const int at = target_start(mode, static_cast<int>(n), s, t);
  if (at != s) {
    const uint64_t moved = at > s ? marks << (8 * (at - s)) : marks >> (8 * (s - at));
    const uint64_t bytes = moved ^ text::kBlankWord;
    text::store(p, static_cast<uint32_t>(bytes));
    text::store(p + n - 4, static_cast<uint32_t>(bytes >> (8 * (n - 4))));
  }
  store_results(trimmed, start, t, at);
}

// Moves the t content bytes of a text of 9 to 16 bytes from s to at and blanks
// the rest. Everything but the content is blank, so content of up to eight
// bytes moves as one word: the eight bytes from s (the last eight when fewer
// remain) are shifted so that it lies as it should in the eight bytes from at
// (again the last eight when fewer remain), blanks coming in behind it. Longer
// content moves as its first and last eight bytes. The content is loaded
// before anything is stored, so its two places may overlap.
void place_content(unsigned char* p, unsigned n, unsigned s, unsigned t, unsigned at) {
  const unsigned last = n - 8;
  if (t > 8) {
    const auto first = text::load<uint64_t>(p + s);
    const auto end = text::load<uint64_t>(p + s + t - 8);
    text::store(p, text::kBlankWord);
    text::store(p + last, text::kBlankWord);
    text::store(p + at, first);
    text::store(p + at + t - 8, end);
    return;
  }
  const unsigned from = s < last ? s : last;
  const unsigned to = at < last ? at : last;
  const uint64_t marks = (text::load<uint64_t>(p + from) ^ text::kBlankWord) >> (8 * (s - from));
  text::store(p, text::kBlankWord);
  text::store(p + last, text::kBlankWord);
  text::store(p + to, marks << (8 * (at - to)) ^ text::kBlankWord);
}

// 9 to 16 bytes: the content starts at the first marked byte of the first
// eight bytes, or of the last eight when the first are blank, and ends after
// the last marked byte of the last eight, or of the first eight when the last
// are blank.
template <bool kReport>
[[gnu::noinline]] void justify_pair(unsigned char* p, unsigned n, int mode, int* trimmed,
                                    int* start) {
  if (!kReport) trimmed = start = nullptr;
  const uint64_t head = text::load<uint64_t>(p) ^ text::kBlankWord;
  const uint64_t tail = text::load<uint64_t>(p + n - 8) ^ text::kBlankWord;
  int s;
  int e;
  if (head != 0) {
    s = __builtin_ctzll(head) >> 3;
    e = tail != 0 ? static_cast<int>(n) - (__builtin_clzll(tail) >> 3)
                  : 8 - (__builtin_clzll(head) >> 3);
  } else {
    if (tail == 0) return store_results(trimmed, start, 0, 0);
    s = static_cast<int>(n) - 8 + (__builtin_ctzll(tail) >> 3);
    e = static_cast<int>(n) - (__builtin_clzll(tail) >> 3);
  }
  const int t = e - s;
  const int at = target_start(mode, static_cast<int>(n), s, t);
  if (at != s) {
    place_content(p, n, static_cast<unsigned>(s), static_cast<unsigned>(t),
                  static_cast<unsigned>(at));
  }
  store_results(trimmed, start, t, at);
}

// Locates the content, then moves it and blanks what it left: texts of up to
// 64 bytes by the in-line short moves (copy_short loads every piece before it
// stores one, so the overlap is safe), longer ones by the C library.
template <bool kLong>
[[gnu::always_inline]] inline void justify_located(char* text, int len, int mode, int* trimmed,
                                                   int* start) {
  const text::Content c = text::locate_content(text, len);
  const int at = c.len == 0 ? 0 : target_start(mode, len, c.start, c.len);
  if (c.len != 0 && at != c.start) {
    auto* b = reinterpret_cast<unsigned char*>(text);
    unsigned char* left = left_behind(b, c.start, at, c.len);
    const auto moved = static_cast<size_t>(c.len);
    const auto spare = static_cast<size_t>(distance(c.start, at));
    if (kLong) {
      memmove(b + at, b + c.start, moved);
      memset(left, ' ', spare);
    } else {
      text::copy_short(b + at, b + c.start, moved);
      text::fill_short(left, spare);
    }
  }
  store_results(trimmed, start, c.len, at);
}

// Texts longer than the short moves reach. Out of line, so that the short
// path needs no saved registers.
[[gnu::noinline]] void justify_long(char* text, int len, int mode, int* trimmed, int* start) {
  justify_located<true>(text, len, mode, trimmed, start);
}

[[gnu::always_inline]] inline void justify_short(char* text, int len, int mode, int* trimmed,
                                                 int* start) {
  justify_located<false>(text, len, mode, trimmed, start);
}

// Texts of up to 3 bytes, too short for the overlapping pieces.
[[gnu::noinline]] void justify_tiny(char* text, int len, int mode, int* trimmed, int* start) {
  justify_short(text, len, mode, trimmed, start);
}

// Texts of 4 to 8 and of 9 to 16 bytes are justified in routines of their
// own, one copy with results and one without; those of 17 to 64 bytes in
// line.
template <bool kReport>
[[gnu::always_inline]] inline void justify(char* text, int len, int mode, int* trimmed,
                                           int* start) {
  if (len > 16) {
    if (len > static_cast<int>(text::kShort)) return justify_long(text, len, mode, trimmed, start);
    return justify_short(text, len, mode, trimmed, start);
  }
  auto* b = reinterpret_cast<unsigned char*>(text);
  if (len > 8) return justify_pair<kReport>(b, static_cast<unsigned>(len), mode, trimmed, start);
  if (len >= 4) return justify_word<kReport>(b, static_cast<unsigned>(len), mode, trimmed, start);
  justify_tiny(text, len, mode, trimmed, start);
}

}  // namespace

// Locates the content between leading and trailing blanks and, for the modes
// L, R and C (either case), moves it left, right or to the centre in place.
// Reports the content's start and length through the optional addresses.
void wzstjls(char* text, int len, int mode, int* trimmed, int* start) {
  justify<true>(text, len, mode, trimmed, start);
}

// Out of line, like wzstjls, so that the function routines' own code does not
// grow by the dispatch.
[[gnu::noinline]] void text::justify(char* text, int len, int mode) {
  ::justify<false>(text, len, mode, nullptr, nullptr);
}
