/*
 * Implements the host's case and character-set services as byte-by-byte lookups in the tables from
 * devhost::table; every service returns 0.
 */
#include "devhost/runtime/case_services.h"

#include <algorithm>

#include "devhost/runtime/tables.h"

namespace {

using devhost::Table;
using devhost::Translation;

void translate(const Table& t, const char* src, char* dst, int len) {
  // Each byte is used as an unsigned char index, so values above 127 reach the upper half of the
  // table.
  for (int i = 0; i < len; ++i) dst[i] = static_cast<char>(t[static_cast<unsigned char>(src[i])]);
}

int translate_padded(Translation which, const char* src, int srclen, char* dst, int dstlen) {
  const Table& t = devhost::table(which);
  // Negative lengths count as 0. For example, srclen 3 with dstlen 5 translates 3 bytes and fills
  // the last 2 with the table's entry for a blank.
  const int n = std::max(0, std::min(srclen, dstlen));
  translate(t, src, dst, n);
  if (dstlen > n) std::fill(dst + n, dst + dstlen, static_cast<char>(t[' ']));
  return 0;
}

}  // namespace

extern "C" {

int svc_wzstrup(char* buf, int len) {
  // Translating in place works because each byte is read before it is written.
  translate(devhost::table(Translation::kUpper), buf, buf, len);
  return 0;
}

int svc_wzstrlo(char* buf, int len) {
  translate(devhost::table(Translation::kLower), buf, buf, len);
  return 0;
}

int svc_wzsxcch(const char* src, int srclen, char* dst, int dstlen, int /*one*/) {
  return translate_padded(Translation::kToEbcdic, src, srclen, dst, dstlen);
}

int svc_wzsxrch(const char* src, int srclen, char* dst, int dstlen, int /*one*/) {
  return translate_padded(Translation::kFromEbcdic, src, srclen, dst, dstlen);
}

}  // extern "C"
