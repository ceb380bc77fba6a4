#include <cstdint>
#include <cstring>

#include "host/exports.h"

// Moves the source into the target and pads the rest of the target with
// blanks; a longer source is cut. A negative length acts as 0.
void vzmp(const void* src, int srclen, void* dst, int dstlen) {
  auto* d = static_cast<unsigned char*>(dst);
  if (dstlen <= 0) return;
  if (srclen <= 0) {
    memset(d, ' ', static_cast<size_t>(dstlen));
    return;
  }
  const auto* s = static_cast<const unsigned char*>(src);
  const int n = srclen < dstlen ? srclen : dstlen;
  const auto a = reinterpret_cast<uintptr_t>(s);
  const auto b = reinterpret_cast<uintptr_t>(d);
  if (a < b + static_cast<unsigned>(n) && b < a + static_cast<unsigned>(n)) {
    memmove(d, s, static_cast<size_t>(n));
  } else {
    memcpy(d, s, static_cast<size_t>(n));
  }
  if (dstlen > n) memset(d + n, ' ', static_cast<size_t>(dstlen - n));
}
