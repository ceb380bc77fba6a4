// wzstrip, the exported length of a text without its trailing blanks; called
// by hosts.

#include <cstdint>

#include "module/exports.h"
#include "text/short_moves.h"

namespace {

using text::kBlankWord;
using text::load_word;

// Short texts: a plain backward byte scan. When the first byte is not blank
// the scan is certain to stop inside the text and needs no bound test.
int strip_short(const unsigned char* s, int len) {
  const unsigned char* p = s + len - 1;
  if (s[0] != ' ') {
    while (*p == ' ') --p;
    return static_cast<int>(p - s) + 1;
  }
  while (p >= s && *p == ' ') --p;
  return static_cast<int>(p - s) + 1;
}

}  // namespace

// Length of the text without its trailing blanks. Texts longer than 16 bytes
// are scanned a whole aligned 8-byte word at a time between a byte scan of the
// unaligned tail and one of the unaligned head; every word read lies inside
// the text.
int wzstrip(const char* text, int len) {
  if (len <= 0) return len;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (s[len - 1] != ' ') return len;
  if (len <= 16) return strip_short(s, len);

  const unsigned char* p = s + len;
  const auto* tail =
      reinterpret_cast<const unsigned char*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{7});
  for (; p > tail; --p) {
    if (p[-1] != ' ') return static_cast<int>(p - s);
  }
  // Over 16 bytes always hold at least one whole aligned word.
  const auto* head =
      reinterpret_cast<const unsigned char*>((reinterpret_cast<uintptr_t>(s) + 7) & ~uintptr_t{7});
  if (load_word(head) != kBlankWord) {
    // The first word stops both scans, so neither needs a bound test.
    while (load_word(p - 8) == kBlankWord) p -= 8;
    while (p[-1] == ' ') --p;
    return static_cast<int>(p - s);
  }
  while (p - 8 > head && load_word(p - 8) == kBlankWord) p -= 8;
  if (p - 8 == head) p = head;
  while (p > s && p[-1] == ' ') --p;
  return static_cast<int>(p - s);
}
