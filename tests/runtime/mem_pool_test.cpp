/*
 * Tests MemPool, the host's allocator for modules, always through the alloc and realloc pointers
 * in its record, as module code calls it. The pool counts calls and remembers the last size and
 * flags. It also keeps a registry of live blocks with their sizes, fills fresh bytes with a chosen
 * pattern, can be told to fail the next calls, and brackets blocks with guards it can check. The
 * last test covers ResultArea, which draws its pooled buffers from such a pool and guards its
 * fixed ones.
 */
#include "devhost/runtime/mem_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devhost/runtime/result_area.h"
#include "tests/support/beyond_memory.h"

namespace devhost {
namespace {

// Calls the record's own routine with the record as first argument, the same entry a module uses.
void* alloc(MemPool& p, int64_t size, int64_t flags = 0) {
  return p.record()->alloc(p.record(), size, flags);
}
void* realloc(MemPool& p, void* old, int64_t size, int64_t flags = 0) {
  return p.record()->realloc(p.record(), old, size, flags);
}

TEST(MemPoolTest, CountsCallsAndKeepsARegistry) {
  MemPool pool;
  void* a = alloc(pool, 40, 0x2006);
  // A realloc of nullptr counts as a realloc call yet registers a new block. One alloc and two
  // reallocs therefore leave two live blocks.
  void* b = realloc(pool, nullptr, 10, 0x40000000);
  b = realloc(pool, b, 2048, 0x40000000);
  EXPECT_EQ(pool.alloc_calls(), 1);
  EXPECT_EQ(pool.realloc_calls(), 2);
  EXPECT_EQ(pool.last_size(), 2048);
  // The flags are only passed through; the pool keeps the latest value.
  EXPECT_EQ(pool.last_flags(), 0x40000000);
  EXPECT_EQ(pool.live_blocks(), 2u);
  EXPECT_TRUE(pool.owns(a));
  EXPECT_EQ(pool.block_size(b), 2048);
  EXPECT_TRUE(pool.guards_intact());
}

TEST(MemPoolTest, PatternFillsFreshBytesOnly) {
  MemPool pool;
  pool.set_fill(0xCD);
  auto* p = static_cast<unsigned char*>(alloc(pool, 16));
  EXPECT_EQ(p[0], 0xCD);
  EXPECT_EQ(p[15], 0xCD);
  std::memset(p, 'x', 16);
  p = static_cast<unsigned char*>(realloc(pool, p, 32));
  EXPECT_EQ(p[15], 'x');
  // Only bytes 16 to 31, new in the grown block, take the fill; the 16 written bytes move across
  // unchanged.
  EXPECT_EQ(p[16], 0xCD);
  EXPECT_EQ(p[31], 0xCD);
}

TEST(MemPoolTest, InjectedFailuresLeaveTheOldBlockAlone) {
  MemPool pool;
  auto* p = static_cast<char*>(alloc(pool, 8));
  std::memset(p, 'k', 8);
  // fail_next(2) fails the next two calls of either kind, here one alloc and one realloc. Both
  // failed calls still count, which gives two calls of each kind.
  pool.fail_next(2);
  EXPECT_EQ(alloc(pool, 8), nullptr);
  EXPECT_EQ(realloc(pool, p, 4096), nullptr);
  // The failed realloc leaves the old block registered with its size and its contents.
  EXPECT_EQ(pool.block_size(p), 8);
  EXPECT_EQ(std::string(p, 8), "kkkkkkkk");
  EXPECT_NE(realloc(pool, p, 4096), nullptr);
  EXPECT_EQ(pool.live_blocks(), 1u);
  EXPECT_EQ(pool.alloc_calls(), 2);
  EXPECT_EQ(pool.realloc_calls(), 2);
}

using testsupport::sizes_beyond_memory;

TEST(MemPoolTest, NoMemoryIsANullBlockAndLeavesTheOldOneAlone) {
  MemPool pool;
  auto* p = static_cast<char*>(alloc(pool, 8));
  std::memset(p, 'k', 8);
  // Each size from the support list must fail in all three forms without touching the 8-byte
  // block.
  for (const int64_t size : sizes_beyond_memory()) {
    SCOPED_TRACE(size);
    EXPECT_EQ(alloc(pool, size), nullptr);
    EXPECT_EQ(realloc(pool, nullptr, size), nullptr);
    EXPECT_EQ(realloc(pool, p, size), nullptr);
    EXPECT_EQ(pool.block_size(p), 8);
    EXPECT_EQ(std::string(p, 8), "kkkkkkkk");
    EXPECT_EQ(pool.live_blocks(), 1u);
  }
  EXPECT_TRUE(pool.guards_intact());
  p = static_cast<char*>(realloc(pool, p, 1 << 20));  // moves: the registry follows
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pool.block_size(p), 1 << 20);
  EXPECT_EQ(pool.live_blocks(), 1u);
}

TEST(MemPoolTest, MisuseStopsTheProcess) {
  int elsewhere = 0;
  // The pool lives wholly inside each death statement, so its check runs in the child process that
  // is expected to die.
  EXPECT_DEATH(
      {
        MemPool pool;
        realloc(pool, &elsewhere, 8);
      },
      "never handed out");
  EXPECT_DEATH(
      {
        MemPool pool;
        static_cast<char*>(alloc(pool, 4))[4] = 0;
      },
      "past the end");
}

TEST(ResultAreaTest, PooledAndFixedAreas) {
  // With cap 0 the pooled area starts with no buffer, and its record's pool is the area's own
  // MemPool record.
  ResultArea pooled(Pooled{.maxlen = 900, .cap = 0});
  EXPECT_EQ(pooled.record()->buf, nullptr);
  EXPECT_EQ(pooled.record()->cap, 0);
  EXPECT_EQ(pooled.record()->pool, pooled.pool()->record());

  ResultArea fixed(Fixed{.maxlen = 4});
  RETSTG* r = fixed.record();
  EXPECT_EQ(r->pool, nullptr);
  std::memcpy(r->buf, "abcd", 4);
  r->len = 4;
  EXPECT_EQ(fixed.text(), "abcd");
  EXPECT_TRUE(fixed.guards_intact());
  // The fixed buffer has a guard on each side. A write one past maxlen breaks the guard. After
  // that byte is restored, a write just before the buffer still breaks one.
  r->buf[4] = 'e';
  EXPECT_FALSE(fixed.guards_intact());
  r->buf[-1] = 'e';
  r->buf[4] = ResultArea::kGuardByte;
  EXPECT_FALSE(fixed.guards_intact());
}

}  // namespace
}  // namespace devhost
