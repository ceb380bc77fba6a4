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

// Moves the t bytes of content from s to at and blanks the bytes it left.
// Short texts are moved in line; copy_short loads every piece before it
// stores one, so the overlap is safe.
void move_content(unsigned char* text, int s, int at, int t) {
  const auto n = static_cast<size_t>(t);
  const auto gap = static_cast<size_t>(at < s ? s - at : at - s);
  unsigned char* left = at < s ? text + at + t : text + s;
  if (n <= text::kShort) {
    text::copy_short(text + at, text + s, n);
  } else {
    memmove(text + at, text + s, n);
  }
  text::fill_blanks(left, gap);
}

}  // namespace

// Locates the content between leading and trailing blanks and, for the modes
// L, R and C (either case), moves it left, right or to the centre in place.
// Reports the content's start and length through the optional addresses.
void wzstjls(char* text, int len, int mode, int* trimmed, int* start) {
  const text::Content c = text::locate_content(text, len);
  if (c.len == 0) {
    store(trimmed, 0);
    store(start, 0);
    return;
  }
  const int at = target_start(mode, len, c.start, c.len);
  if (at != c.start) move_content(reinterpret_cast<unsigned char*>(text), c.start, at, c.len);
  store(trimmed, c.len);
  store(start, at);
}
