/*
 * Builds a result area in one of two forms and later judges whether the length the module left can
 * be believed. The pooled form owns a MemPool, and its buffer comes from the pool's own alloc
 * routine. The fixed form is one array laid out as guard, maxlen fresh bytes, guard. look_up_room
 * caches the buffer's size, keyed by buf and the pool's change count. len_fault words a rejection,
 * and guards_intact checks the guard bytes.
 */
#include "devhost/runtime/result_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "devhost/runtime/fatal.h"

namespace devhost {

ResultArea::ResultArea(Pooled options)
    : pool_(std::make_unique<MemPool>()), pool_changes_(&pool_->changes()) {
  if (options.maxlen < 0 || options.cap < 0) fatal("result area: negative maxlen or capacity");
  set_maxlen(options.maxlen);
  ret_.len = kUnsetLen;
  ret_.pool = pool_->record();
  ret_.cap = options.cap;
  if (options.cap > 0) {
    // This counts as one alloc call; with cap 0, buf stays null.
    ret_.buf = static_cast<char*>(pool_->record()->alloc(pool_->record(), options.cap, 0));
  }
}

ResultArea::ResultArea(Fixed options) {
  if (options.maxlen < 0) fatal("result area: negative maxlen");
  // For example, maxlen 100 gives 164 bytes: 32 guard, 100 fresh, 32 guard.
  const auto total = static_cast<size_t>(options.maxlen + 2 * kGuard);
  fixed_ = std::make_unique<uint8_t[]>(total);
  std::memset(fixed_.get(), kGuardByte, total);
  std::memset(fixed_.get() + kGuard, kFreshByte, static_cast<size_t>(options.maxlen));
  fixed_size_ = options.maxlen;
  set_maxlen(options.maxlen);
  ret_.len = kUnsetLen;
  ret_.buf = reinterpret_cast<char*>(fixed_.get() + kGuard);
}

std::string ResultArea::len_fault() const {
  if (maxlen_changed()) {
    return "the module changed the result area's maxlen from " + std::to_string(maxlen_) + " to " +
           std::to_string(ret_.maxlen);
  }
  // A len of zero or less is no fault, and a non-null view means it fits.
  if (ret_.len <= 0 || text_if_fits().data() != nullptr) return "";
  look_up_room();  // text_if_fits() need not have, for a len past maxlen
  const std::string reported =
      "the module reported a result of " + std::to_string(ret_.len) + " bytes";
  if (room_size_ < 0) return reported + " in a buffer the host never gave it";
  return reported + " in a result area that holds " + std::to_string(std::min(room_size_, maxlen_));
}

void ResultArea::look_up_room() const {
  room_buf_ = ret_.buf;
  room_changes_ = *pool_changes_;
  // For a fixed buffer, pool_changes_ points at kNoPool, which stays 0.
  if (pool_ == nullptr) {
    room_size_ =
        ret_.buf == reinterpret_cast<const char*>(fixed_.get() + kGuard) ? fixed_size_ : -1;
  } else {
    room_size_ = ret_.buf == nullptr ? -1 : pool_->block_size(ret_.buf);
  }
}

bool ResultArea::guards_intact() const {
  if (pool_ != nullptr) return pool_->guards_intact();
  // The tail guard starts right after the fixed_size_ data bytes.
  const uint8_t* tail = fixed_.get() + kGuard + fixed_size_;
  for (int64_t i = 0; i < kGuard; ++i) {
    if (fixed_[static_cast<size_t>(i)] != kGuardByte || tail[i] != kGuardByte) return false;
  }
  return true;
}

}  // namespace devhost
