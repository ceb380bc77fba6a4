#include "devhost/result_area.h"

#include <cstring>

#include "devhost/fatal.h"

namespace devhost {

ResultArea::ResultArea(Pooled options) : pool_(std::make_unique<MemPool>()) {
  if (options.maxlen < 0 || options.cap < 0) fatal("result area: negative maxlen or capacity");
  ret_.maxlen = options.maxlen;
  ret_.len = kUnsetLen;
  ret_.pool = pool_->record();
  ret_.cap = options.cap;
  if (options.cap > 0) {
    ret_.buf = static_cast<char*>(pool_->record()->alloc(pool_->record(), options.cap, 0));
  }
}

ResultArea::ResultArea(Fixed options) {
  if (options.maxlen < 0) fatal("result area: negative maxlen");
  const auto total = static_cast<size_t>(options.maxlen + 2 * kGuard);
  fixed_ = std::make_unique<uint8_t[]>(total);
  std::memset(fixed_.get(), kGuardByte, total);
  std::memset(fixed_.get() + kGuard, kFreshByte, static_cast<size_t>(options.maxlen));
  ret_.maxlen = options.maxlen;
  ret_.len = kUnsetLen;
  ret_.buf = reinterpret_cast<char*>(fixed_.get() + kGuard);
}

std::string_view ResultArea::text() const {
  if (ret_.buf == nullptr || ret_.len <= 0) return {};
  return {ret_.buf, static_cast<size_t>(ret_.len)};
}

bool ResultArea::guards_intact() const {
  if (pool_ != nullptr) return pool_->guards_intact();
  const uint8_t* tail = fixed_.get() + kGuard + ret_.maxlen;
  for (int64_t i = 0; i < kGuard; ++i) {
    if (fixed_[static_cast<size_t>(i)] != kGuardByte || tail[i] != kGuardByte) return false;
  }
  return true;
}

}  // namespace devhost
