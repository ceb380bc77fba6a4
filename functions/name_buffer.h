// Word-at-a-time scans of the parser's 43-byte name buffer. Every byte from
// the buffer's extent n on is a blank, so a scan looks at the first n bytes
// only and may read blanks past them, never past the buffer.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "functions/keys.h"
#include "text/short_moves.h"

namespace name_buffer {

inline constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Bit 7 set in the bytes of w that equal ch. Only the lowest set bit is sure:
// a borrow may set bits above it, never below.
inline uint64_t equal_bytes(uint64_t w, unsigned char ch) {
  const uint64_t x = w ^ (kEveryByte * ch);
  return (x - kEveryByte) & ~x & kHighBits;
}

// Position of the first ch among the first n bytes, or -1.
inline int find(const char* name, int n, char ch) {
  for (int i = 0; i < n; i += 8) {
    const int at = i < kNameLen - 8 ? i : kNameLen - 8;  // the last word overlaps the one before
    const uint64_t hits = equal_bytes(text::load_word(name + at), static_cast<unsigned char>(ch));
    if (hits != 0) {
      const int p = at + __builtin_ctzll(hits) / 8;
      return p < n ? p : -1;
    }
  }
  return -1;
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
