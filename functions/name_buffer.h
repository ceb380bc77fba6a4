// Word- and block-at-a-time scans of the parser's 43-byte name buffer. Every byte from
// the buffer's extent n on is a blank, so a scan looks at the first n bytes
// only and may read blanks past them, never past the buffer.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "common/name_keys.h"
#include "text/short_moves.h"

namespace name_buffer {

// Bit i set when byte i of the 16 at p is ch.
inline uint32_t hits_at(const char* p, char ch) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(ch))));
}

// Position of the first ch among the first n bytes, or -1. Sixteen bytes are
// compared at a time, the first block on its own: most names fit in it. The
// last block overlaps the one before it.
inline int find(const char* name, int n, char ch) {
  if (n <= 0) return -1;
  int at = 0;
  uint32_t hits = hits_at(name, ch);
  while (hits == 0) {
    at += 16;
    if (at >= n) return -1;
    if (at > kNameLen - 16) at = kNameLen - 16;
    hits = hits_at(name + at, ch);
  }
  const int p = at + __builtin_ctz(hits);
  return p < n ? p : -1;
}

// Length of the first n bytes without their trailing blanks.
inline int strip(const char* name, int n) {
  while (n > 0) {
    const int at = n >= 8 ? n - 8 : 0;
    const uint64_t other = text::load_word(name + at) ^ text::kBlankWord;
    if (other != 0) return at + (63 - __builtin_clzll(other)) / 8 + 1;
    n = at;
  }
  return 0;
}

// Length of the 32 bytes at p without their trailing blanks. Each 16-byte
// half compared with blanks gives a bit per byte, set for a blank.
inline int strip32(const char* p) {
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const auto low_bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, blanks)));
  const auto high_bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, blanks)));
  const uint32_t other = ~(low_bits | high_bits << 16);
  return other == 0 ? 0 : 32 - __builtin_clz(other);
}

}  // namespace name_buffer
