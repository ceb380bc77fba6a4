// Where the content of a blank-padded text lies: between its leading and its
// trailing blanks.
#pragma once

#include <cstdint>

#include "text/short_moves.h"

namespace text {

struct Content {
  int start;
  int len;  // 0 for a text of blanks, whose start is then 0
};

inline Content locate_content(const char* text, int len) {
  if (len <= 0) return {0, 0};
  int s = 0;
  if (text[0] == ' ') {
    while (s < len && text[s] == ' ') ++s;
    if (s == len) return {0, 0};
  }
  if (text[len - 1] != ' ') return {s, len - s};
  // Trailing blanks: a word at a time while eight bytes lie after s, then
  // byte by byte; text[s] is not blank, so the scans stop there.
  int end = len;
  while (end - s >= 8) {
    const uint64_t other = load_word(text + end - 8) ^ kBlankWord;
    if (other != 0) return {s, end - 8 + (63 - __builtin_clzll(other)) / 8 + 1 - s};
    end -= 8;
  }
  while (text[end - 1] == ' ') --end;
  return {s, end - s};
}

}  // namespace text
