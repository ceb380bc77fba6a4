#include "devhost/runtime/scratch_pool.h"

#include <cstdlib>
#include <new>

#include "devhost/runtime/fatal.h"

namespace devhost {
namespace {

constexpr int64_t round8(int64_t n) { return (n + 7) & ~int64_t{7}; }

// A fast-path step may leave next up to 7 bytes past the end of the data area,
// and a mark taken then must still be found in its block; the slack makes those
// addresses part of the block's own memory.
constexpr int64_t kSlack = 8;

// No memory holds a larger block; refusing it keeps the size arithmetic in range.
constexpr int64_t kLargestBlock = int64_t{1} << 56;

void serve(SCRBLK* blk, int64_t size, unsigned char** out) {
  *out = blk->next;
  const int64_t step = round8(size);
  blk->next += step;
  blk->left -= step;
}

}  // namespace

ScratchPool::ScratchPool(ScratchOptions options) : options_(options) {
  if (options_.block_size <= 0) fatal("scratch pool: block size must be positive");
  raw_.rec.alloc = &ScratchPool::alloc_entry;
  raw_.rec.release = &ScratchPool::release_entry;
  raw_.owner = this;
  if (options_.open_first_block) {
    SCRBLK* first = open_block(options_.block_size);
    if (first == nullptr) throw std::bad_alloc();
    make_current(first);
  }
}

ScratchPool::~ScratchPool() {
  while (!blocks_.empty()) close_last_block();
  std::free(spare_);
}

unsigned char* ScratchPool::data_of(SCRBLK* blk) {
  return reinterpret_cast<unsigned char*>(blk) + sizeof(SCRBLK);
}

unsigned char* ScratchPool::end_of(SCRBLK* blk) { return data_of(blk) + blk->size; }

// The module's frames cannot pass an exception on: no memory is a null
// block, as a host that has none gives it.
void* ScratchPool::alloc_entry(SCRPOOL* pool, int64_t size, int64_t /*flags*/) {
  try {
    return reinterpret_cast<Raw*>(pool)->owner->allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ScratchPool::release_entry(SCRPOOL* pool, void* mark) {
  reinterpret_cast<Raw*>(pool)->owner->release(mark);
}

void* ScratchPool::mark() const {
  const SCRBLK* blk = raw_.rec.blk;
  return blk == nullptr ? nullptr : blk->next;
}

bool ScratchPool::at_mark(const void* mark) const {
  if (mark == nullptr) return raw_.rec.blk == nullptr;
  return raw_.rec.blk != nullptr && raw_.rec.blk->next == mark;
}

bool ScratchPool::at_start() const {
  if (blocks_.empty()) return raw_.rec.blk == nullptr;
  return blocks_.size() == 1 && raw_.rec.blk == blocks_[0] &&
         raw_.rec.blk->next == data_of(blocks_[0]) && raw_.rec.blk->left == blocks_[0]->size;
}

// Null when there is no memory for the block (or for the list of blocks).
SCRBLK* ScratchPool::open_block(int64_t size) {
  blocks_.reserve(blocks_.size() + 1);  // the only throw, before anything changes
  SCRBLK* blk = nullptr;
  if (size == options_.block_size && spare_ != nullptr) {
    blk = spare_;
    spare_ = nullptr;
  } else {
    blk = static_cast<SCRBLK*>(std::malloc(sizeof(SCRBLK) + static_cast<size_t>(size + kSlack)));
    if (blk == nullptr) return nullptr;
  }
  *blk = SCRBLK{};
  blk->size = size;
  blk->next = data_of(blk);
  blk->left = size;
  blocks_.push_back(blk);
  return blk;
}

void ScratchPool::close_last_block() {
  SCRBLK* blk = blocks_.back();
  blocks_.pop_back();
  if (blk->size == options_.block_size && spare_ == nullptr) {
    spare_ = blk;
  } else {
    std::free(blk);
  }
}

void* ScratchPool::allocate(int64_t size) {
  ++alloc_calls_;
  if (size < 0) fatal("scratch pool: alloc of negative size %lld", static_cast<long long>(size));
  if (failures_ > 0) {
    --failures_;
    return nullptr;
  }
  if (size > kLargestBlock) return nullptr;
  SCRBLK* blk = raw_.rec.blk;
  if (blk == nullptr || size > blk->left) {
    blk = open_block(size > options_.block_size ? round8(size) : options_.block_size);
    if (blk == nullptr) return nullptr;  // the current block stays as it was
    make_current(blk);
  }
  unsigned char* out = nullptr;
  serve(blk, size, &out);
  return out;
}

void ScratchPool::release(void* mark) {
  ++release_calls_;
  if (mark == nullptr) {
    while (!blocks_.empty()) close_last_block();
    make_current(nullptr);
    return;
  }
  auto* m = static_cast<unsigned char*>(mark);
  for (size_t i = blocks_.size(); i-- > 0;) {
    SCRBLK* blk = blocks_[i];
    if (m < data_of(blk) || m >= end_of(blk) + kSlack) continue;
    if (m > blk->next)
      fatal("scratch pool: release to %p, past the block's next %p", mark, blk->next);
    while (blocks_.size() > i + 1) close_last_block();
    blk->next = m;
    blk->left = end_of(blk) - m;
    make_current(blk);
    return;
  }
  fatal("scratch pool: release to %p, which lies in no open block", mark);
}

}  // namespace devhost
