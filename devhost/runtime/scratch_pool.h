// A task's scratch arena (SCRPOOL): fixed-size blocks handed out by bump
// allocation and given back to a mark.
//
// Rules of the pool's own routines (the module runs the in-line fast paths
// on the same fields itself):
// - alloc(pool, size, 0) serves from the current block when size <= left,
//   exactly as the fast path does (next and left move by size rounded up to 8;
//   left may go negative). Otherwise it opens a new block of the configured
//   size, or of the request's size when that is larger, makes it current and
//   serves from it. Only the fast path sets SCRPOOL.last. When there is no
//   memory for the new block it returns null and the pool stays as it was,
//   as a host's pool does: the module fails the call for want of memory.
// - release(pool, mark) with a null mark gives back every block: afterwards
//   the pool has no current block. With a mark inside a block (between its data
//   start and its next), the blocks opened after that one are given back and
//   that block becomes current with next = mark and left = end - mark.
//   A mark that lies in no open block is a caller error and stops the process.
// - The pool starts with one open block unless told otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "host/records.h"

namespace devhost {

struct ScratchOptions {
  int64_t block_size = int64_t{64} * 1024;  // data bytes per block
  bool open_first_block = true;
};

class ScratchPool {
 public:
  explicit ScratchPool(ScratchOptions options = {});
  ~ScratchPool();
  ScratchPool(const ScratchPool&) = delete;
  ScratchPool& operator=(const ScratchPool&) = delete;

  SCRPOOL* record() { return &raw_.rec; }
  [[nodiscard]] int64_t block_size() const { return options_.block_size; }

  // What the module's mark would be now: next of the current block, or null.
  [[nodiscard]] void* mark() const;
  // True when the pool stands where `mark` was taken: a null mark means no
  // current block; any other mark means the current block's next equals it.
  [[nodiscard]] bool at_mark(const void* mark) const;
  // True when nothing is handed out: no block, or one block with nothing used.
  [[nodiscard]] bool at_start() const;

  // The next `count` calls of alloc return null and change nothing.
  void fail_next_allocs(int count) { failures_ = count; }

  [[nodiscard]] int alloc_calls() const { return alloc_calls_; }
  [[nodiscard]] int release_calls() const { return release_calls_; }
  [[nodiscard]] int open_blocks() const { return static_cast<int>(blocks_.size()); }
  // Start of a block's data area (32 bytes past its record).
  static unsigned char* data_of(SCRBLK* blk);
  static unsigned char* end_of(SCRBLK* blk);

 private:
  struct Raw {
    SCRPOOL rec;  // first: the module passes &rec back to the routines
    ScratchPool* owner;
  };
  static void* alloc_entry(SCRPOOL* pool, int64_t size, int64_t flags);
  static void release_entry(SCRPOOL* pool, void* mark);

  void* allocate(int64_t size);
  void release(void* mark);
  SCRBLK* open_block(int64_t size);
  void close_last_block();
  void make_current(SCRBLK* blk) { raw_.rec.blk = blk; }

  ScratchOptions options_;
  Raw raw_{};
  std::vector<SCRBLK*> blocks_;  // in the order opened; the last is current
  SCRBLK* spare_ = nullptr;      // one standard-size block kept for reuse
  int failures_ = 0;
  int alloc_calls_ = 0;
  int release_calls_ = 0;
};

}  // namespace devhost
