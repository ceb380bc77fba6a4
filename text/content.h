// Where the content of a blank-padded text lies: between its leading and its
// trailing blanks.
#pragma once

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
  int last = len - 1;
  while (text[last] == ' ') --last;  // text[s] is not blank: the scan stops there
  return {s, last - s + 1};
}

}  // namespace text
