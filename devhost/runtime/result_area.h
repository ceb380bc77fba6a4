// A result area (RETSTG) with the memory behind it.
//
// Pooled: the buffer comes from the area's own MemPool, so the module may grow
// it with the pool's realloc (counted, can be told to fail); the buffer starts
// with `cap` bytes (none and a null buffer when cap is 0).
// Fixed: a buffer of maxlen bytes and no pool; guard bytes on both sides show
// a write outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "devhost/runtime/mem_pool.h"
#include "host/records.h"

namespace devhost {

struct Pooled {
  int64_t maxlen = 32767;
  int64_t cap = 16;
};

struct Fixed {
  int64_t maxlen = 32767;
};

// The module left a result length that the result area cannot hold, or a
// buffer the host never gave it: the module's fault, named in what().
class ResultError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ResultArea {
 public:
  explicit ResultArea(Pooled options);
  explicit ResultArea(Fixed options);
  ResultArea(const ResultArea&) = delete;
  ResultArea& operator=(const ResultArea&) = delete;

  RETSTG* record() { return &ret_; }
  // The result text: len bytes of buf (none when len is 0 or less). The
  // module's len is believed only as far as the area holds it: buf must be
  // the buffer the host gave (the fixed buffer, or a live block of the pool)
  // and len at most its size and at most the host's maxlen, which the module
  // must have left as it was; else ResultError, and no byte past the buffer
  // is read.
  [[nodiscard]] std::string_view text() const {
    const std::string_view t = text_if_fits();
    if (t.data() == nullptr && ret_.len > 0) throw ResultError(len_fault());
    return t;
  }
  // As text(), without the throw: a null view when len does not fit.
  [[nodiscard]] std::string_view text_if_fits() const {
    const int64_t len = ret_.len;
    if (len <= 0 || len > maxlen_ || maxlen_changed()) return {};
    if (ret_.buf != room_buf_ || *pool_changes_ != room_changes_) look_up_room();
    return len <= room_size_ ? std::string_view(ret_.buf, static_cast<size_t>(len))
                             : std::string_view();
  }
  // Why len does not fit or maxlen changed, or empty when neither.
  [[nodiscard]] std::string len_fault() const;
  // Null for a fixed buffer.
  MemPool* pool() { return pool_.get(); }
  [[nodiscard]] bool fixed() const { return pool_ == nullptr; }
  // Fixed: the guards on both sides hold. Pooled: every pool block's trailer holds.
  [[nodiscard]] bool guards_intact() const;
  // The host owns maxlen: a module that changed it made a faulty result, and
  // the host's value goes back before the next call.
  [[nodiscard]] bool maxlen_changed() const { return ret_.maxlen != maxlen_; }
  void restore_maxlen() { ret_.maxlen = maxlen_; }
  // The host's maxlen, any bits it likes (the constructors refuse a negative one).
  void set_maxlen(int64_t maxlen) { maxlen_ = ret_.maxlen = maxlen; }
  // Sets len back to the value that marks "not set by the module".
  void reset_len() { ret_.len = kUnsetLen; }

  static constexpr int64_t kUnsetLen = -12345;
  static constexpr int64_t kGuard = 32;
  static constexpr uint8_t kGuardByte = 0x5A;
  static constexpr uint8_t kFreshByte = 0xEE;  // the inside of a fixed buffer before use

 private:
  // Sets room_size_ to what the buffer at buf holds, -1 when the host did not give it.
  void look_up_room() const;

  RETSTG ret_{};
  int64_t maxlen_ = 0;  // the host's, whatever the module writes in ret_
  std::unique_ptr<MemPool> pool_;
  std::unique_ptr<uint8_t[]> fixed_;  // guard, maxlen bytes, guard
  int64_t fixed_size_ = 0;
  // The size of the buffer at room_buf_ when the pool's count of changes
  // was room_changes_: a stream looks it up again only when either changes.
  static constexpr uint64_t kNoPool = 0;
  const uint64_t* pool_changes_ = &kNoPool;
  mutable const char* room_buf_ = nullptr;
  mutable uint64_t room_changes_ = 0;
  mutable int64_t room_size_ = -1;
};

}  // namespace devhost
