#include <cstring>

#include "host/anchor.h"
#include "host/exports.h"
#include "host/services.h"
#include "host/status.h"

namespace {

bool use_routines(const GCB* gcb, int index) {
  const LOCALESTATE* state = gcb->locale->state;
  return index != 4 && state != nullptr && state->useroutines != 0;
}

void copy_unless_same(const char* src, char* dst, int len) {
  if (src != dst) memcpy(dst, src, static_cast<size_t>(len));
}

}  // namespace

// Translates len bytes by translation index 0..4: through the host's text
// services when the current locale asks for them, else through the host's
// 256-byte tables. Source and target are the same buffer or do not overlap.
int wztxxlt(int index, const char* src, char* dst, int len) {
  if (index < 0 || index > 4) return RC_WZ_BADINDEX;
  const GCB* gcb = host_gcb();
  const int n = len > 0 ? len : 0;
  if (use_routines(gcb, index)) {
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
  const uint8_t* table = gcb->xlttabs[index + 2];
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dst);
  for (int i = 0; i < n; ++i) d[i] = table[s[i]];
  return 0;
}
