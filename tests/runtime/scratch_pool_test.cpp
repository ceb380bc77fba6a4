/*
 * Tests ScratchPool, a bump allocator that serves requests from a chain of blocks and frees memory
 * only by releasing back to a mark. The fixture drives it through the alloc and release routines
 * in its SCRPOOL record, using 64-byte blocks. In each block, next and left track the free space,
 * and next + left equals the block's end in every state checked. A request that fits the current
 * block is served there and consumes its size rounded up to 8, while one that does not fit opens a
 * new block. A release resets the block holding the mark and drops every later block; a null mark
 * drops them all.
 */
#include "devhost/runtime/scratch_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/beyond_memory.h"

namespace devhost {
namespace {

// Drives the pool through its own routines, as the module's slow paths do.
class ScratchPoolTest : public ::testing::Test {
 protected:
  void* alloc(int64_t size) { return rec()->alloc(rec(), size, 0); }
  void release(void* mark) { rec()->release(rec(), mark); }
  SCRPOOL* rec() { return pool.record(); }
  SCRBLK* blk() { return rec()->blk; }
  unsigned char* data() { return ScratchPool::data_of(blk()); }

  ScratchPool pool{ScratchOptions{.block_size = 64}};
};

TEST_F(ScratchPoolTest, StartsWithOneEmptyBlock) {
  ASSERT_NE(blk(), nullptr);
  EXPECT_EQ(blk()->size, 64);
  EXPECT_EQ(blk()->left, 64);
  EXPECT_EQ(blk()->next, data());
  EXPECT_EQ(pool.mark(), data());
  EXPECT_TRUE(pool.at_start());
  EXPECT_EQ(pool.open_blocks(), 1);
}

TEST_F(ScratchPoolTest, ServesFromCurrentBlockInStepsOfEight) {
  struct Case {
    int64_t size;
    int64_t offset;  // where the bytes start in the data area
    int64_t left;    // left afterwards
  };
  // Sizes round up to a multiple of 8. 3 takes 8, leaving 56. 0 takes nothing and returns the
  // current next at offset 8. 9 takes 16, from offset 16, leaving 32. 32 then fills the block
  // exactly.
  const Case cases[] = {{3, 0, 56}, {0, 8, 56}, {8, 8, 48}, {9, 16, 32}, {32, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* p = static_cast<unsigned char*>(alloc(c.size));
    EXPECT_EQ(p, data() + c.offset);
    EXPECT_EQ(blk()->left, c.left);
    EXPECT_EQ(blk()->next + blk()->left, ScratchPool::end_of(blk()));
  }
  EXPECT_EQ(pool.open_blocks(), 1);
  EXPECT_EQ(rec()->last, nullptr);  // only the module's fast path sets it
  EXPECT_EQ(pool.alloc_calls(), 5);
}

TEST_F(ScratchPoolTest, OpensNewBlocksWhenCurrentCannotServe) {
  SCRBLK* first = blk();
  // 60 fits and, rounded to 64, empties the block, so the 5-byte request goes to a fresh 64-byte
  // block.
  alloc(60);
  void* p = alloc(5);  // 4 left
  EXPECT_NE(blk(), first);
  EXPECT_EQ(p, data());
  EXPECT_EQ(blk()->size, 64);
  // The oversized block is exactly 104 bytes, which is 101 rounded up to 8, and it starts full.
  void* big = alloc(101);  // larger than a block: a block of its own, rounded
  EXPECT_EQ(big, data());
  EXPECT_EQ(blk()->size, 104);
  EXPECT_EQ(blk()->left, 0);
  EXPECT_EQ(pool.open_blocks(), 3);
}

TEST_F(ScratchPoolTest, NegativeLeftSendsEveryLaterRequestToANewBlock) {
  ScratchPool small{ScratchOptions{.block_size = 5}};
  SCRPOOL* r = small.record();
  SCRBLK* first = r->blk;
  // The fit test compares the unrounded 3 with the 5 bytes left, but 8 are consumed. So left
  // becomes 5 - 8 = -3, and next lies 3 bytes past the end.
  r->alloc(r, 3, 0);  // fits before rounding
  EXPECT_EQ(first->left, -3);
  EXPECT_EQ(first->next, ScratchPool::end_of(first) + 3);
  // With left negative, even a zero-byte request opens a new block.
  r->alloc(r, 0, 0);
  EXPECT_NE(r->blk, first);
  EXPECT_EQ(small.open_blocks(), 2);
}

TEST_F(ScratchPoolTest, ReleaseResetsTheBlockHoldingTheMarkAndDropsLaterOnes) {
  alloc(16);
  SCRBLK* first = blk();
  void* mark = pool.mark();
  // The mark sits 16 bytes into the first block. The first 40 fits in the 48 left, the second does
  // not and opens block two, and 200 needs a block of its own.
  alloc(40);
  alloc(40);   // second block
  alloc(200);  // third, oversized
  ASSERT_EQ(pool.open_blocks(), 3);
  release(mark);
  EXPECT_EQ(blk(), first);
  EXPECT_EQ(pool.open_blocks(), 1);
  // Release puts next back at the mark and recomputes left as 64 - 16 = 48.
  EXPECT_EQ(blk()->next, mark);
  EXPECT_EQ(blk()->left, 48);
  EXPECT_TRUE(pool.at_mark(mark));
  EXPECT_EQ(pool.release_calls(), 1);
}

TEST_F(ScratchPoolTest, ReleaseToMarksAtAndPastTheEndOfABlock) {
  alloc(64);
  void* full = pool.mark();  // the end of the data area
  alloc(8);
  // Releasing to a mark at the very end of the first block keeps that block, with left 0, and
  // drops the block the 8-byte request opened.
  release(full);
  EXPECT_EQ(blk()->next, full);
  EXPECT_EQ(blk()->left, 0);
  EXPECT_EQ(pool.open_blocks(), 1);

  ScratchPool small{ScratchOptions{.block_size = 5}};
  SCRPOOL* r = small.record();
  r->alloc(r, 3, 0);
  void* past = small.mark();  // 3 bytes past the end
  r->alloc(r, 1, 0);
  // A mark 3 bytes past the end restores left to -3, so the block still sends every later request
  // to a new block.
  r->release(r, past);
  EXPECT_EQ(r->blk->next, past);
  EXPECT_EQ(r->blk->left, -3);
  EXPECT_EQ(small.open_blocks(), 1);
}

TEST_F(ScratchPoolTest, NullMarkReleasesEverything) {
  alloc(60);
  alloc(60);
  release(nullptr);
  EXPECT_EQ(blk(), nullptr);
  EXPECT_EQ(pool.open_blocks(), 0);
  EXPECT_EQ(pool.mark(), nullptr);
  EXPECT_TRUE(pool.at_mark(nullptr));
  EXPECT_TRUE(pool.at_start());
  void* p = alloc(8);  // a pool without a block opens one on demand
  EXPECT_EQ(p, data());
  EXPECT_FALSE(pool.at_start());
}

TEST_F(ScratchPoolTest, FailingAllocChangesNothing) {
  alloc(8);
  void* mark = pool.mark();
  // The injected failure falls on a request that needs a new block. The pool stays at the mark,
  // and the failed call is still counted, for 3 calls in all.
  pool.fail_next_allocs(1);
  EXPECT_EQ(alloc(100), nullptr);
  EXPECT_TRUE(pool.at_mark(mark));
  EXPECT_EQ(pool.open_blocks(), 1);
  EXPECT_NE(alloc(100), nullptr);
  EXPECT_EQ(pool.alloc_calls(), 3);
}

using testsupport::sizes_beyond_memory;

TEST_F(ScratchPoolTest, NoMemoryForABlockIsANullBlockAndChangesNothing) {
  alloc(8);
  void* mark = pool.mark();
  for (const int64_t size : sizes_beyond_memory()) {
    SCOPED_TRACE(size);
    EXPECT_EQ(alloc(size), nullptr);
    EXPECT_TRUE(pool.at_mark(mark));
    EXPECT_EQ(pool.open_blocks(), 1);
  }
  EXPECT_NE(alloc(100), nullptr);
}

TEST_F(ScratchPoolTest, PoolWithoutFirstBlock) {
  ScratchPool empty{ScratchOptions{.block_size = 64, .open_first_block = false}};
  EXPECT_EQ(empty.record()->blk, nullptr);
  EXPECT_EQ(empty.mark(), nullptr);
  EXPECT_TRUE(empty.at_start());
}

TEST_F(ScratchPoolTest, ForeignMarkStopsTheProcess) {
  int elsewhere = 0;
  EXPECT_DEATH(release(&elsewhere), "lies in no open block");
  alloc(8);
  // After an 8-byte request, next is 8 bytes into the data. A mark 32 bytes in is inside the block
  // but beyond next, so it is refused.
  EXPECT_DEATH(release(data() + 32), "past the block's next");
}

}  // namespace
}  // namespace devhost
