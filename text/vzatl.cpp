// vzatl, the exported test whether every byte of a text is one given byte;
// called by hosts.

#include "module/exports.h"

// 1 when every one of the n bytes equals ch; a ch outside 0..255 equals none.
int vzatl(int ch, const void* p, int64_t n) {
  const auto* s = static_cast<const unsigned char*>(p);
  for (int64_t i = 0; i < n; ++i) {
    if (s[i] != ch) return 0;
  }
  return 1;
}
