// The in-line scratch operations on a hand-built pool record whose routines
// only count, so that every fast path and every fall-back to the pool shows.
#include "functions/scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A pool whose allocate and release callbacks only record their arguments, with two hand-built
// blocks of 64 data bytes each.
struct CountingPool {
  static constexpr int64_t kData = 64;
  // Header and data lie in one array, data right after the SCRBLK header.
  alignas(16) unsigned char block[sizeof(SCRBLK) + kData]{};
  alignas(16) unsigned char other[sizeof(SCRBLK) + kData]{};
  SCRPOOL pool{};
  std::vector<int64_t> alloc_sizes;
  std::vector<void*> release_marks;
  // Every fall-back allocation returns these same bytes whatever the size, so a pointer into them
  // marks the slow path.
  unsigned char slow_memory[16]{};

  CountingPool() {
    // Captureless, so it converts to the pool's function pointer; it reaches the test object
    // through owner.
    pool.alloc = [](SCRPOOL* p, int64_t size, int64_t flags) -> void* {
      auto* self = owner(p);
      // The in-line operations pass no flags on fall-back.
      EXPECT_EQ(flags, 0);
      self->alloc_sizes.push_back(size);
      return self->slow_memory;
    };
    pool.release = [](SCRPOOL* p, void* mark) { owner(p)->release_marks.push_back(mark); };
  }
  static CountingPool* owner(SCRPOOL* p) {
    // Steps back from the pool member by its offset to the enclosing CountingPool.
    return reinterpret_cast<CountingPool*>(reinterpret_cast<unsigned char*>(p) -
                                           offsetof(CountingPool, pool));
  }
  // Makes `raw` the current block with `used` bytes taken and `left` free.
  SCRBLK* use(unsigned char* raw, int64_t used, int64_t left) {
    auto* blk = reinterpret_cast<SCRBLK*>(raw);
    blk->size = kData;
    blk->next = data(raw) + used;
    // Set apart from next so a case can make left disagree with the block, down to a negative
    // value.
    blk->left = left;
    pool.blk = blk;
    return blk;
  }
  static unsigned char* data(unsigned char* raw) { return raw + sizeof(SCRBLK); }
  static unsigned char* end(unsigned char* raw) { return data(raw) + kData; }
};

TEST(Scratch, NoBlockGoesToThePoolEveryTime) {
  CountingPool p;
  void* mark = scratch_mark(&p.pool);
  // With no current block the mark is null.
  EXPECT_EQ(mark, nullptr);
  EXPECT_EQ(scratch_get(&p.pool, 5), p.slow_memory);
  // Even a zero-byte request falls back when there is no block.
  EXPECT_EQ(scratch_get(&p.pool, 0), p.slow_memory);
  p.use(p.block, 0, CountingPool::kData);  // a block came into being meanwhile
  // A mark taken with no block still goes to the pool, even though a block now exists.
  scratch_release(&p.pool, mark);
  EXPECT_EQ(p.alloc_sizes, (std::vector<int64_t>{5, 0}));
  EXPECT_EQ(p.release_marks, (std::vector<void*>{nullptr}));
}

struct GetCase {
  const char* what;
  int64_t left;
  int64_t size;
  bool from_block;
  int64_t left_after;
};

TEST(Scratch, GetServesFromTheBlockWhenTheRequestFitsBeforeRounding) {
  // A request is served from the block when it is no larger than left; next then moves, and left
  // falls, by the request rounded up to 8. A request of 5 from 40 leaves 32, and 3 from 5 leaves
  // -3. A negative left serves nothing, even for 0 bytes.
  const GetCase cases[] = {
      {"zero bytes", 40, 0, true, 40},     {"rounded to 8", 40, 5, true, 32},
      {"exactly left", 16, 16, true, 0},   {"fits only before rounding", 5, 3, true, -3},
      {"one too many", 16, 17, false, 16}, {"negative left serves nothing", -3, 0, false, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingPool p;
    SCRBLK* blk = p.use(p.block, CountingPool::kData - c.left, c.left);
    unsigned char* before = blk->next;
    void* got = scratch_get(&p.pool, c.size);
    EXPECT_EQ(blk->left, c.left_after);
    if (c.from_block) {
      EXPECT_EQ(got, before);
      // The block path records the served address as the pool's last.
      EXPECT_EQ(p.pool.last, before);
      EXPECT_EQ(blk->next, before + (c.left - c.left_after));
      EXPECT_TRUE(p.alloc_sizes.empty());
    } else {
      EXPECT_EQ(got, p.slow_memory);
      EXPECT_EQ(blk->next, before);
      EXPECT_EQ(p.alloc_sizes, (std::vector<int64_t>{c.size}));
    }
    // The fast path keeps next + left where it was.
    EXPECT_EQ(blk->next + blk->left, before + c.left);
  }
}

TEST(Scratch, ReleaseInTheCurrentBlockResetsItInLine) {
  CountingPool p;
  SCRBLK* blk = p.use(p.block, 8, CountingPool::kData - 8);
  void* mark = scratch_mark(&p.pool);
  EXPECT_EQ(mark, CountingPool::data(p.block) + 8);
  // The two requests take 24 and 8 bytes after rounding, both in line.
  scratch_get(&p.pool, 20);
  scratch_get(&p.pool, 3);
  scratch_release(&p.pool, mark);
  EXPECT_EQ(blk->next, mark);
  // left returns to 56, the 64 data bytes less the 8 used when the mark was taken.
  EXPECT_EQ(blk->left, CountingPool::kData - 8);
  EXPECT_TRUE(p.release_marks.empty());
}

TEST(Scratch, ReleaseOutsideTheCurrentBlockGoesToThePool) {
  struct Case {
    const char* what;
    bool full_block;  // the mark was taken at the end of a full block
  };
  // A mark equal to the block's end counts as outside the current block, as does a mark in a block
  // that is no longer current.
  for (const Case c :
       {Case{"mark at the end of the data area", true}, Case{"mark in an older block", false}}) {
    SCOPED_TRACE(c.what);
    CountingPool p;
    p.use(p.block, c.full_block ? CountingPool::kData : 8, c.full_block ? 0 : 56);
    void* mark = scratch_mark(&p.pool);
    // Makes the other block current, so the mark now lies in an older block.
    if (!c.full_block) p.use(p.other, 0, CountingPool::kData);  // the pool moved on
    scratch_release(&p.pool, mark);
    EXPECT_EQ(p.release_marks, (std::vector<void*>{mark}));
  }
}

}  // namespace
