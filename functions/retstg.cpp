// rzfncSetRetstg, the exported service that grows a result area (RETSTG); the
// function routines call it before the engine writes, and hosts may too.

#include "host/status.h"
#include "module/exports.h"

namespace {

constexpr int64_t kRetstgStep = 1024;
constexpr int64_t kReallocFlags = 0x40000000;

// wanted rounded up to a whole step, capped at maxlen (which is >= wanted).
int64_t grown_capacity(int64_t wanted, int64_t maxlen) {
  const int64_t r = wanted % kRetstgStep;
  int64_t cap = wanted;
  if (r != 0 && __builtin_add_overflow(wanted, kRetstgStep - r, &cap)) return maxlen;
  return cap < maxlen ? cap : maxlen;
}

}  // namespace

// Grows the result buffer to hold the wanted length (capped at maxlen) in
// whole steps of 1024 bytes; it never shrinks. A fixed buffer (no pool) is
// taken to hold maxlen bytes. After a failed reallocation buf and cap keep
// their old values, so the record never shows a capacity without a buffer.
int64_t rzfncSetRetstg(RETSTG* ret, int64_t wanted) {
  if (ret->pool == nullptr) {
    ret->cap = ret->maxlen;
    return 0;
  }
  if (wanted > ret->maxlen) wanted = ret->maxlen;
  if (wanted <= ret->cap) return 0;
  const int64_t cap = grown_capacity(wanted, ret->maxlen);
  void* buf = ret->pool->realloc(ret->pool, ret->buf, cap, kReallocFlags);
  if (buf == nullptr) return RC_FNC_NOMEMORY;
  ret->buf = static_cast<char*>(buf);
  ret->cap = cap;
  return 0;
}
