#include "devhost/runtime/mem_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "devhost/runtime/fatal.h"

namespace devhost {
namespace {

// Every block carries this many bytes of a known pattern after its end, so that
// a write past the end shows up when the block is reallocated or the pool dies.
constexpr int64_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
// No memory holds a larger block; refusing it keeps the size arithmetic in range.
constexpr int64_t kLargestBlock = int64_t{1} << 56;

bool guard_ok(const void* p, int64_t size) {
  const auto* g = static_cast<const uint8_t*>(p) + size;
  for (int64_t i = 0; i < kGuard; ++i) {
    if (g[i] != kGuardByte) return false;
  }
  return true;
}

void set_guard(void* p, int64_t size) {
  std::memset(static_cast<uint8_t*>(p) + size, kGuardByte, kGuard);
}

}  // namespace

MemPool::MemPool() {
  raw_.rec.alloc = &MemPool::alloc_entry;
  raw_.rec.realloc = &MemPool::realloc_entry;
  raw_.owner = this;
}

MemPool::~MemPool() {
  for (auto& [p, size] : blocks_) {
    check_guard(p, size, "pool end");
    std::free(p);
  }
}

MemPool& MemPool::owner_of(MEMPOOL* pool) { return *reinterpret_cast<Raw*>(pool)->owner; }

// The module's frames cannot pass an exception on: no memory is a null
// block, as a host that has none gives it.
void* MemPool::alloc_entry(MEMPOOL* pool, int64_t size, int64_t flags) {
  try {
    return owner_of(pool).allocate(size, flags);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void* MemPool::realloc_entry(MEMPOOL* pool, void* old, int64_t size, int64_t flags) {
  try {
    return owner_of(pool).reallocate(old, size, flags);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool MemPool::take_failure() {
  if (failures_ <= 0) return false;
  --failures_;
  return true;
}

void* MemPool::allocate(int64_t size, int64_t flags) {
  ++alloc_calls_;
  ++changes_;
  last_size_ = size;
  last_flags_ = flags;
  if (size < 0) fatal("module pool: alloc of negative size %lld", static_cast<long long>(size));
  if (take_failure()) return nullptr;
  return new_block(size);
}

void* MemPool::new_block(int64_t size) {
  if (size > kLargestBlock) return nullptr;
  void* p = std::malloc(static_cast<size_t>(size + kGuard));
  if (p == nullptr) return nullptr;
  try {
    blocks_.emplace(p, size);
  } catch (const std::bad_alloc&) {
    std::free(p);
    return nullptr;
  }
  if (fill_) std::memset(p, *fill_, static_cast<size_t>(size));
  set_guard(p, size);
  return p;
}

void* MemPool::reallocate(void* old, int64_t size, int64_t flags) {
  ++realloc_calls_;
  ++changes_;
  last_size_ = size;
  last_flags_ = flags;
  if (size < 0) fatal("module pool: realloc to negative size %lld", static_cast<long long>(size));
  if (old == nullptr) return take_failure() ? nullptr : new_block(size);
  auto it = blocks_.find(old);
  if (it == blocks_.end())
    fatal("module pool: realloc of %p, which this pool never handed out", old);
  const int64_t old_size = it->second;
  check_guard(old, old_size, "realloc");
  if (take_failure() || size > kLargestBlock) return nullptr;
  void* p = std::realloc(old, static_cast<size_t>(size + kGuard));
  if (p == nullptr) return nullptr;
  // The block's entry moves to its new address: no allocation, so no failure
  // can leave the block moved but not known.
  auto entry = blocks_.extract(it);
  entry.key() = p;
  entry.mapped() = size;
  blocks_.insert(std::move(entry));
  if (fill_ && size > old_size) {
    std::memset(static_cast<uint8_t*>(p) + old_size, *fill_, static_cast<size_t>(size - old_size));
  }
  set_guard(p, size);
  return p;
}

int64_t MemPool::block_size(const void* p) const {
  auto it = blocks_.find(const_cast<void*>(p));
  return it == blocks_.end() ? -1 : it->second;
}

bool MemPool::guards_intact() const {
  return std::all_of(blocks_.begin(), blocks_.end(),
                     [](const auto& block) { return guard_ok(block.first, block.second); });
}

void MemPool::check_guard(void* p, int64_t size, const char* where) {
  if (!guard_ok(p, size)) {
    fatal("module pool (%s): bytes written past the end of the %lld-byte block at %p", where,
          static_cast<long long>(size), p);
  }
}

}  // namespace devhost
