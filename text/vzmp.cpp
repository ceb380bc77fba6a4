// vzmp, the exported blank-padded move: a source into a target, cut or padded
// with blanks; called by hosts and by fncinpn for a source shorter than the
// informat's width.

#include <cstdint>
#include <cstring>

#include "module/exports.h"
#include "text/short_moves.h"

namespace {

using text::copy_short;
using text::fill_blanks;
using text::kShort;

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
