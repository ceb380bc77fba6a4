// Plain byte-by-byte references for the module's text primitives, shared by
// their sweeps, their unit tests and their fuzz target: each answer is found
// the obvious way, one byte at a time, so that a fast path of a routine has
// something simple to be wrong against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devhost/runtime/tables.h"

namespace textref {

// wzstrip: the length of the text without its trailing blanks.
inline int strip(const std::string& text) {
  int n = static_cast<int>(text.size());
  while (n > 0 && text[static_cast<size_t>(n) - 1] == ' ') --n;
  return n;
}

struct Justified {
  std::string text;
  int start;    // where the content starts afterwards
  int trimmed;  // the content's length, between leading and trailing blanks
};

// wzstjls: the content moved to the left, the right or the centre (the odd
// blank to the right) by the letter in either case; any other mode leaves
// the text as it is. A blank text reports start and length 0.
inline Justified justify(const std::string& text, int mode) {
  const int len = static_cast<int>(text.size());
  int s = 0;
  while (s < len && text[static_cast<size_t>(s)] == ' ') ++s;
  if (s == len) return {text, 0, 0};
  int e = len;
  while (text[static_cast<size_t>(e) - 1] == ' ') --e;
  const int t = e - s;
  int at = s;
  switch (mode & ~0x20) {
    case 'L':
      at = 0;
      break;
    case 'R':
      at = len - t;
      break;
    case 'C':
      at = (len - t) / 2;
      break;
    default:
      return {text, s, t};
  }
  std::string out(text.size(), ' ');
  out.replace(static_cast<size_t>(at), static_cast<size_t>(t), text, static_cast<size_t>(s),
              static_cast<size_t>(t));
  return {out, at, t};
}

// vzmp: the first min(srclen, dstlen) source bytes, all read before anything
// is written (the two may overlap), then blanks up to dstlen. A negative
// length counts as 0.
inline void move(const void* src, int srclen, void* dst, int dstlen) {
  if (dstlen <= 0) return;
  const int n = srclen < 0 ? 0 : (srclen < dstlen ? srclen : dstlen);
  const auto* from = static_cast<const unsigned char*>(src);
  const std::vector<unsigned char> copy(from, from + n);
  auto* to = static_cast<unsigned char*>(dst);
  for (int i = 0; i < dstlen; ++i) to[i] = i < n ? copy[static_cast<size_t>(i)] : ' ';
}

// wztxxlt: every byte through the host's translation table `index` (0 to 4).
inline std::string translate(int index, std::string text) {
  const auto& table = devhost::table(static_cast<devhost::Translation>(index));
  for (char& c : text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return text;
}

}  // namespace textref
