// wzstpos, the exported search for a byte in a text; called by hosts and by
// the parser to find the dash of a name's suffix.

#include <cstring>

#include "module/exports.h"

// Position of the first byte equal to ch, or -1. A null text has none.
int wzstpos(const char* text, int len, int ch) {
  if (text == nullptr || len <= 0) return -1;
  const void* hit = memchr(text, static_cast<unsigned char>(ch), static_cast<size_t>(len));
  return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - text);
}
