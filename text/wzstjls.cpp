#include <cstring>

#include "host/exports.h"
#include "text/content.h"
#include "text/short_moves.h"

namespace {

void store(int* at, int value) {
  if (at != nullptr) *at = value;
}

// Where the content starts after justification; other modes leave it at s.
int target_start(int mode, int len, int s, int t) {
  switch (mode & ~0x20) {
    case 'L':
      return 0;
    case 'R':
      return len - t;
    case 'C':
      return (len - t) / 2;  // odd spare blanks go to the right; no sum to overflow
    default:
      return s;
  }
}

// The bytes the content leaves when it moves from s to at.
unsigned char* left_behind(unsigned char* text, int s, int at, int t) {
  return at < s ? text + at + t : text + s;
}

int distance(int s, int at) { return at < s ? s - at : at - s; }

// Texts longer than the short moves reach: moved and blanked by the C
// library. Out of line, so that the short path needs no saved registers.
[[gnu::noinline]] void justify_long(char* text, int len, int mode, int* trimmed, int* start) {
  const text::Content c = text::locate_content(text, len);
  const int at = c.len == 0 ? 0 : target_start(mode, len, c.start, c.len);
  if (c.len != 0 && at != c.start) {
    auto* b = reinterpret_cast<unsigned char*>(text);
    unsigned char* left = left_behind(b, c.start, at, c.len);
    memmove(b + at, b + c.start, static_cast<size_t>(c.len));
    memset(left, ' ', static_cast<size_t>(distance(c.start, at)));
  }
  store(trimmed, c.len);
  store(start, at);
}

}  // namespace

// Locates the content between leading and trailing blanks and, for the modes
// L, R and C (either case), moves it left, right or to the centre in place.
// Reports the content's start and length through the optional addresses.
// Texts up to 64 bytes are moved and blanked in line; copy_short loads every
// piece before it stores one, so the overlap is safe.
void wzstjls(char* text, int len, int mode, int* trimmed, int* start) {
  if (len > static_cast<int>(text::kShort)) {
    justify_long(text, len, mode, trimmed, start);
    return;
  }
  const text::Content c = text::locate_content(text, len);
  const int at = c.len == 0 ? 0 : target_start(mode, len, c.start, c.len);
  if (c.len != 0 && at != c.start) {
    auto* b = reinterpret_cast<unsigned char*>(text);
    unsigned char* left = left_behind(b, c.start, at, c.len);
    text::copy_short(b + at, b + c.start, static_cast<size_t>(c.len));
    text::fill_short(left, static_cast<size_t>(distance(c.start, at)));
  }
  store(trimmed, c.len);
  store(start, at);
}
