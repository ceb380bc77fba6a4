/*
 * Sets up the RETSTG record for the two kinds of result area and checks what the module leaves in
 * it. A pooled area points the record at its own MemPool and may allocate cap bytes up front. A
 * fixed area allocates guard, buffer and guard as one block filled with marker bytes. text()
 * believes len only up to room(), which finds the buffer's real size.
 */
#include "devhost/result_area.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "devhost/fatal.h"

namespace devhost {

ResultArea::ResultArea(Pooled options) : pool_(std::make_unique<MemPool>()) {
  if (options.maxlen < 0 || options.cap < 0) fatal("result area: negative maxlen or capacity");
  ret_.maxlen = options.maxlen;
  // len starts at kUnsetLen, which text() treats as no result because it is negative.
  ret_.len = kUnsetLen;
  ret_.pool = pool_->record();
  ret_.cap = options.cap;
  if (options.cap > 0) {
    ret_.buf = static_cast<char*>(pool_->record()->alloc(pool_->record(), options.cap, 0));
  }
}

ResultArea::ResultArea(Fixed options) {
  if (options.maxlen < 0) fatal("result area: negative maxlen");
  // For example, maxlen 100 gives a block of 164 bytes with the buffer at offset 32.
  const auto total = static_cast<size_t>(options.maxlen + 2 * kGuard);
  fixed_ = std::make_unique<uint8_t[]>(total);
  std::memset(fixed_.get(), kGuardByte, total);
  std::memset(fixed_.get() + kGuard, kFreshByte, static_cast<size_t>(options.maxlen));
  ret_.maxlen = options.maxlen;
  ret_.len = kUnsetLen;
  ret_.buf = reinterpret_cast<char*>(fixed_.get() + kGuard);
}

std::string_view ResultArea::text() const {
  if (ret_.len <= 0) return {};
  const int64_t room = this->room();
  if (ret_.len > std::min(room, ret_.maxlen)) throw_len_fault(room);  // room -1: not the host's
  return {ret_.buf, static_cast<size_t>(ret_.len)};
}

void ResultArea::throw_len_fault(int64_t room) const {
  const std::string reported =
      "the module reported a result of " + std::to_string(ret_.len) + " bytes";
  if (room < 0) throw ResultError(reported + " in a buffer the host never gave it");
  throw ResultError(reported + " in a result area that holds " +
                    std::to_string(std::min(room, ret_.maxlen)));
}

int64_t ResultArea::room() const {
  if (pool_ == nullptr) {
    // A fixed area knows only its own buffer; any other pointer gets -1.
    return ret_.buf == reinterpret_cast<const char*>(fixed_.get() + kGuard) ? ret_.maxlen : -1;
  }
  const int calls = pool_->alloc_calls() + pool_->realloc_calls();
  // The cached size stays valid while buf and the pool's combined alloc and realloc count are
  // unchanged; any new allocation or realloc forces a fresh block_size lookup.
  if (ret_.buf != room_buf_ || calls != room_calls_) {
    room_buf_ = ret_.buf;
    room_calls_ = calls;
    room_size_ = ret_.buf == nullptr ? -1 : pool_->block_size(ret_.buf);
  }
  return room_size_;
}

bool ResultArea::guards_intact() const {
  if (pool_ != nullptr) return pool_->guards_intact();
  // Both guards are checked: the kGuard bytes before the buffer and the kGuard bytes after its
  // maxlen bytes.
  const uint8_t* tail = fixed_.get() + kGuard + ret_.maxlen;
  for (int64_t i = 0; i < kGuard; ++i) {
    if (fixed_[static_cast<size_t>(i)] != kGuardByte || tail[i] != kGuardByte) return false;
  }
  return true;
}

}  // namespace devhost
