// Mark-and-release use of a task's scratch pool. The fast paths bump and reset
// the host's own block record in line; the pool's routines are called only when
// the current block cannot serve a request or does not hold the mark.
#pragma once

#include <cstdint>

#include "host/records.h"

inline void* scratch_mark(const SCRPOOL* pool) {
  return pool->blk != nullptr ? pool->blk->next : nullptr;
}

inline void* scratch_get(SCRPOOL* pool, int64_t size) {
  SCRBLK* blk = pool->blk;
  if (blk != nullptr && size <= blk->left) {
    // The fit is judged before rounding, so left may go negative; no later
    // request then fits this block.
    const int64_t step = (size + 7) & ~int64_t{7};
    unsigned char* got = blk->next;
    pool->last = got;
    blk->next = reinterpret_cast<unsigned char*>(reinterpret_cast<uintptr_t>(got) + step);
    blk->left -= step;
    return got;
  }
  return pool->alloc(pool, size, 0);
}

inline void scratch_release(SCRPOOL* pool, void* mark) {
  SCRBLK* blk = pool->blk;
  if (blk != nullptr) {
    const auto m = reinterpret_cast<uintptr_t>(mark);
    const auto base = reinterpret_cast<uintptr_t>(blk);
    const uintptr_t end = base + sizeof(SCRBLK) + static_cast<uintptr_t>(blk->size);
    if (m > base && m < end) {
      blk->next = static_cast<unsigned char*>(mark);
      blk->left = static_cast<int64_t>(end - m);
      return;
    }
  }
  pool->release(pool, mark);
}
