// wztxxlt, the exported translation of a text through one of the host's
// translation tables, blanks as the blank's entry; called by hosts.

#include <cstdint>
#include <cstring>

#include "host/services.h"
#include "host/status.h"
#include "module/anchor.h"
#include "module/exports.h"
#include "text/short_moves.h"
#include "text/translation.h"

namespace {

void copy_unless_same(const char* src, char* dst, int len) {
  if (src != dst) memcpy(dst, src, static_cast<size_t>(len));
}

constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr unsigned char kBlank = ' ';

// Each target byte becomes the table's entry for the source byte at its
// position. Blank-padded text is mostly blanks, so a source word of eight
// blanks is written at once as eight copies of the blank's entry. Every word
// is read before any of its bytes is written, which keeps the translation
// right in place.
void translate(const uint8_t* table, const unsigned char* s, unsigned char* d, int n) {
  int i = 0;
  if (n >= 8) {
    const uint64_t blanks_to = table[kBlank] * kEveryByte;
    for (; i + 8 <= n; i += 8) {
      if (text::load_word(s + i) == text::kBlankWord) {
        text::store(d + i, blanks_to);
        continue;
      }
      for (int k = i; k < i + 8; ++k) d[k] = table[s[k]];
    }
  }
  for (; i < n; ++i) d[i] = table[s[i]];
}

}  // namespace

// Translates len bytes by translation index 0..4: through the host's text
// services when the current locale asks for them, else through the host's
// 256-byte tables. Source and target are the same buffer or do not overlap.
int wztxxlt(int index, const char* src, char* dst, int len) {
  if (index < 0 || index > 4) return RC_WZ_BADINDEX;
  const GCB* gcb = host_gcb();
  const int n = len > 0 ? len : 0;
  const uint8_t* table = text::translation_table(gcb, index);
  if (table == nullptr) {
    switch (index) {
      case 0:
        wzsxcch(src, n, dst, n, 1);
        break;
      case 1:
        wzsxrch(src, n, dst, n, 1);
        break;
      case 2:
        copy_unless_same(src, dst, n);
        wzstrup(dst, n);
        break;
      default:
        copy_unless_same(src, dst, n);
        wzstrlo(dst, n);
        break;
    }
    return 0;
  }
  translate(table, reinterpret_cast<const unsigned char*>(src),
            reinterpret_cast<unsigned char*>(dst), n);
  return 0;
}
