#include <cstring>

#include "host/exports.h"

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

}  // namespace

// Locates the content between leading and trailing blanks and, for the modes
// L, R and C (either case), moves it left, right or to the centre in place.
// Reports the content's start and length through the optional addresses.
void wzstjls(char* text, int len, int mode, int* trimmed, int* start) {
  if (len <= 0) {
    store(trimmed, 0);
    store(start, 0);
    return;
  }
  int s = 0;
  if (text[0] == ' ') {
    while (s < len && text[s] == ' ') ++s;
    if (s == len) {
      store(trimmed, 0);
      store(start, 0);
      return;
    }
  }
  int last = len - 1;
  while (text[last] == ' ') --last;  // text[s] is not blank: the scan stops there
  const int t = last - s + 1;
  const int at = target_start(mode, len, s, t);
  if (at != s) {
    memmove(text + at, text + s, static_cast<size_t>(t));
    if (at < s) {
      memset(text + at + t, ' ', static_cast<size_t>(s - at));
    } else {
      memset(text + s, ' ', static_cast<size_t>(at - s));
    }
  }
  store(trimmed, t);
  store(start, at);
}
