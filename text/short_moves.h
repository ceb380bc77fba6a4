// Short in-line moves and blank fills for blank-padded text: no calls, no
// loops. Every piece of a copy is loaded before any is stored, so source and
// target may overlap either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace text {

// Sixteen bytes moved by one unaligned vector load or store.
using Chunk = unsigned char __attribute__((vector_size(16)));

inline constexpr size_t kShort = 64;
inline constexpr uint64_t kBlankWord = 0x2020202020202020ULL;

template <class T>
inline T load(const unsigned char* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void store(unsigned char* p, T v) {
  memcpy(p, &v, sizeof v);
}

// Copies n bytes, sizeof(T) <= n <= 2 * sizeof(T), as a head and a tail piece
// that may overlap; both are loaded before either is stored.
template <class T>
inline void copy_ends(unsigned char* d, const unsigned char* s, size_t n) {
  const auto head = load<T>(s);
  const auto tail = load<T>(s + n - sizeof(T));
  store(d, head);
  store(d + n - sizeof(T), tail);
}

// Copies n bytes, 1 <= n <= 64, as up to four pieces that may overlap each
// other. Every piece is loaded before any is stored, so the copy is right
// whether or not the two ranges overlap.
inline void copy_short(unsigned char* d, const unsigned char* s, size_t n) {
  if (n > 32) {
    const auto first = load<Chunk>(s);
    const auto second = load<Chunk>(s + 16);
    const auto third = load<Chunk>(s + n - 32);
    const auto last = load<Chunk>(s + n - 16);
    store(d, first);
    store(d + 16, second);
    store(d + n - 32, third);
    store(d + n - 16, last);
  } else if (n >= 16) {
    copy_ends<Chunk>(d, s, n);
  } else if (n >= 8) {
    copy_ends<uint64_t>(d, s, n);
  } else if (n >= 4) {
    copy_ends<uint32_t>(d, s, n);
  } else {
    const unsigned char first = s[0];
    const unsigned char middle = s[n / 2];
    const unsigned char last = s[n - 1];
    d[0] = first;
    d[n / 2] = middle;
    d[n - 1] = last;
  }
}

// Fills n bytes, 1 <= n <= 64, with blanks by overlapping stores.
inline void fill_short(unsigned char* d, size_t n) {
  if (n >= 16) {
    Chunk blanks;
    memset(&blanks, ' ', sizeof blanks);
    store(d, blanks);
    store(d + n - 16, blanks);
    if (n > 32) {
      store(d + 16, blanks);
      store(d + n - 32, blanks);
    }
  } else if (n >= 8) {
    store(d, kBlankWord);
    store(d + n - 8, kBlankWord);
  } else if (n >= 4) {
    store(d, uint32_t{0x20202020});
    store(d + n - 4, uint32_t{0x20202020});
  } else {
    d[0] = ' ';
    d[n / 2] = ' ';
    d[n - 1] = ' ';
  }
}

// Fills n bytes, n >= 1, with blanks; short runs by overlapping stores.
inline void fill_blanks(unsigned char* d, size_t n) {
  if (n > kShort) {
    memset(d, ' ', n);
  } else {
    fill_short(d, n);
  }
}

inline uint64_t load_word(const void* p) {
  return load<uint64_t>(static_cast<const unsigned char*>(p));
}

}  // namespace text
