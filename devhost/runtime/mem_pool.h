// A host memory pool (MEMPOOL) on the C heap that counts what it is asked for,
// can be told to fail, and frees every block it still holds when it dies.
// Without memory for a block its routines return null, as a host's do.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "host/records.h"

namespace devhost {

class MemPool {
 public:
  MemPool();
  ~MemPool();
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;

  // The record the module sees; its routines find this object again from it.
  MEMPOOL* record() { return &raw_.rec; }

  // The next `count` calls of alloc or realloc return null (and change nothing).
  void fail_next(int count) { failures_ = count; }
  // Fresh bytes (a new block, or the grown tail of a reallocated one) are filled
  // with this byte; without a pattern they are left as the C heap gives them.
  void set_fill(std::optional<uint8_t> pattern) { fill_ = pattern; }

  [[nodiscard]] int alloc_calls() const { return alloc_calls_; }
  [[nodiscard]] int realloc_calls() const { return realloc_calls_; }
  [[nodiscard]] int64_t last_size() const { return last_size_; }
  [[nodiscard]] int64_t last_flags() const { return last_flags_; }
  // Counts the calls of alloc and realloc, which alone change a block; for
  // whoever keeps a block's size, to see that it may have changed.
  [[nodiscard]] const uint64_t& changes() const { return changes_; }
  [[nodiscard]] size_t live_blocks() const { return blocks_.size(); }
  [[nodiscard]] bool owns(const void* p) const { return blocks_.contains(const_cast<void*>(p)); }
  // Size of a live block, or -1 when the pool did not hand it out.
  [[nodiscard]] int64_t block_size(const void* p) const;
  // False when some live block has had bytes written past its end.
  [[nodiscard]] bool guards_intact() const;

 private:
  struct Raw {
    MEMPOOL rec;  // first: the module passes &rec back to the routines
    MemPool* owner;
  };
  static void* alloc_entry(MEMPOOL* pool, int64_t size, int64_t flags);
  static void* realloc_entry(MEMPOOL* pool, void* old, int64_t size, int64_t flags);
  static MemPool& owner_of(MEMPOOL* pool);

  void* allocate(int64_t size, int64_t flags);
  void* reallocate(void* old, int64_t size, int64_t flags);
  void* new_block(int64_t size);
  bool take_failure();
  static void check_guard(void* p, int64_t size, const char* where);

  Raw raw_{};
  std::unordered_map<void*, int64_t> blocks_;
  std::optional<uint8_t> fill_;
  int failures_ = 0;
  int alloc_calls_ = 0;
  int realloc_calls_ = 0;
  uint64_t changes_ = 0;
  int64_t last_size_ = 0;
  int64_t last_flags_ = 0;
};

}  // namespace devhost
