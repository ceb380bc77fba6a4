#include <cstdint>
#include <cstring>

#include "host/exports.h"

namespace {

// Sixteen bytes moved by one unaligned vector load or store.
using Chunk = unsigned char __attribute__((vector_size(16)));

constexpr size_t kShort = 64;

template <class T>
T load(const unsigned char* p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void store(unsigned char* p, T v) {
  memcpy(p, &v, sizeof v);
}

// Copies n bytes, 1 <= n <= 64, as up to four pieces that may overlap each
// other. Every piece is loaded before any is stored, so the copy is right
// whether or not the two ranges overlap.
void copy_short(unsigned char* d, const unsigned char* s, size_t n) {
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
    const auto head = load<Chunk>(s);
    const auto tail = load<Chunk>(s + n - 16);
    store(d, head);
    store(d + n - 16, tail);
  } else if (n >= 8) {
    const auto head = load<uint64_t>(s);
    const auto tail = load<uint64_t>(s + n - 8);
    store(d, head);
    store(d + n - 8, tail);
  } else if (n >= 4) {
    const auto head = load<uint32_t>(s);
    const auto tail = load<uint32_t>(s + n - 4);
    store(d, head);
    store(d + n - 4, tail);
  } else {
    const unsigned char first = s[0];
    const unsigned char middle = s[n / 2];
    const unsigned char last = s[n - 1];
    d[0] = first;
    d[n / 2] = middle;
    d[n - 1] = last;
  }
}

// Fills n bytes, n >= 1, with blanks; short runs by overlapping stores.
void fill_blanks(unsigned char* d, size_t n) {
  if (n > kShort) {
    memset(d, ' ', n);
  } else if (n >= 16) {
    Chunk blanks;
    memset(&blanks, ' ', sizeof blanks);
    store(d, blanks);
    store(d + n - 16, blanks);
    if (n > 32) {
      store(d + 16, blanks);
      store(d + n - 32, blanks);
    }
  } else if (n >= 8) {
    store(d, uint64_t{0x2020202020202020});
    store(d + n - 8, uint64_t{0x2020202020202020});
  } else if (n >= 4) {
    store(d, uint32_t{0x20202020});
    store(d + n - 4, uint32_t{0x20202020});
  } else {
    d[0] = ' ';
    d[n / 2] = ' ';
    d[n - 1] = ' ';
  }
}

// Moves n > 64 bytes with a plain copy unless the ranges overlap, that is
// unless each starts before the other one ends, then pads to total bytes.
// Kept out of line so that short moves need no stack frame.
__attribute__((noinline)) void move_long(unsigned char* d, const unsigned char* s, size_t n,
                                         size_t total) {
  const auto x = reinterpret_cast<uintptr_t>(s);
  const auto y = reinterpret_cast<uintptr_t>(d);
  if (x < y + n && y < x + n) {
    memmove(d, s, n);
  } else {
    memcpy(d, s, n);
  }
  if (total > n) fill_blanks(d + n, total - n);
}

}  // namespace

// Moves the source into the target and pads the rest of the target with
// blanks; a longer source is cut. A negative length acts as 0. Short copies
// are made in line; longer ones use a plain copy unless the ranges overlap.
void vzmp(const void* src, int srclen, void* dst, int dstlen) {
  auto* d = static_cast<unsigned char*>(dst);
  if (dstlen <= 0) return;
  if (srclen <= 0) {
    fill_blanks(d, static_cast<size_t>(dstlen));
    return;
  }
  const auto* s = static_cast<const unsigned char*>(src);
  const auto n = static_cast<size_t>(srclen < dstlen ? srclen : dstlen);
  const auto total = static_cast<size_t>(dstlen);
  if (n > kShort) {
    move_long(d, s, n, total);
    return;
  }
  copy_short(d, s, n);
  if (total > n) fill_blanks(d + n, total - n);
}
