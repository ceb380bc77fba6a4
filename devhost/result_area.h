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
#include <string_view>

#include "devhost/mem_pool.h"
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
  // and len at most its size and at most maxlen; else ResultError, and no
  // byte past the buffer is read.
  [[nodiscard]] std::string_view text() const;
  // How many bytes the buffer at buf holds, or -1 when the host did not give it.
  [[nodiscard]] int64_t room() const;
  // Null for a fixed buffer.
  MemPool* pool() { return pool_.get(); }
  [[nodiscard]] bool fixed() const { return pool_ == nullptr; }
  // Fixed: the guards on both sides hold. Pooled: every pool block's trailer holds.
  [[nodiscard]] bool guards_intact() const;
  // Sets len back to the value that marks "not set by the module".
  void reset_len() { ret_.len = kUnsetLen; }

  static constexpr int64_t kUnsetLen = -12345;
  static constexpr int64_t kGuard = 32;
  static constexpr uint8_t kGuardByte = 0x5A;
  static constexpr uint8_t kFreshByte = 0xEE;  // the inside of a fixed buffer before use

 private:
  [[noreturn]] void throw_len_fault(int64_t room) const;

  RETSTG ret_{};
  std::unique_ptr<MemPool> pool_;
  std::unique_ptr<uint8_t[]> fixed_;  // guard, maxlen bytes, guard
  // The last size looked up in the pool, for its buf and the pool's calls
  // then: a stream asks for it once per value, the buffer seldom changes.
  mutable const char* room_buf_ = nullptr;
  mutable int room_calls_ = -1;
  mutable int64_t room_size_ = -1;
};

}  // namespace devhost
