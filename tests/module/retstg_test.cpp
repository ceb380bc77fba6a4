// Growing the result buffer: whole steps of 1024 bytes, capped at maxlen,
// never shrinking; a fixed buffer takes maxlen as its capacity.
#include <gtest/gtest.h>

#include "devhost/runtime/result_area.h"
#include "host/status.h"
#include "module/exports.h"

namespace {

// A starting capacity, a request, and the capacity and reallocation expected afterwards.
struct GrowCase {
  const char* what;
  int64_t maxlen;
  int64_t cap;
  int64_t wanted;
  int64_t cap_after;
  bool reallocated;
};

TEST(Retstg, GrowsInStepsCappedAtMaxlen) {
  // Requests round up to whole 1024-byte steps and are then capped at maxlen: 1025 becomes 2048,
  // and 800 with maxlen 900 becomes 900. A request at or below the capacity, zero or negative
  // leaves the buffer untouched.
  const GrowCase cases[] = {
      {"1 byte", 100000, 0, 1, 1024, true},
      {"exactly one step", 100000, 0, 1024, 1024, true},
      {"one past a step", 100000, 0, 1025, 2048, true},
      {"capped at maxlen", 900, 0, 800, 900, true},
      {"clamped before rounding", 900, 0, 990, 900, true},
      {"at the capacity", 100000, 2048, 2048, 2048, false},
      {"below the capacity", 100000, 2048, 10, 2048, false},
      {"zero with no capacity", 100000, 0, 0, 0, false},
      {"negative", 100000, 0, -5, 0, false},
      {"never shrinks", 100, 1024, 50, 1024, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    devhost::ResultArea area(devhost::Pooled{c.maxlen, c.cap});
    RETSTG* ret = area.record();
    char* old = ret->buf;
    EXPECT_EQ(rzfncSetRetstg(ret, c.wanted), 0);
    EXPECT_EQ(ret->cap, c.cap_after);
    // At most one reallocation per call, however many steps the request spans.
    EXPECT_EQ(area.pool()->realloc_calls(), c.reallocated ? 1 : 0);
    if (c.reallocated) {
      EXPECT_EQ(area.pool()->last_size(), c.cap_after);
      EXPECT_EQ(area.pool()->last_flags(), 0x40000000);
      // The pool's block is exactly the new capacity, so cap never overstates the buffer.
      EXPECT_EQ(area.pool()->block_size(ret->buf), c.cap_after);
    } else {
      EXPECT_EQ(ret->buf, old);
    }
  }
}

TEST(Retstg, FixedBufferTakesMaxlenWhateverIsWanted) {
  for (int64_t wanted : {int64_t{-1}, int64_t{0}, int64_t{50}, int64_t{1} << 40}) {
    devhost::ResultArea area(devhost::Fixed{300});
    RETSTG* ret = area.record();
    // An arbitrary capacity, overwritten with maxlen even for a negative or zero request.
    ret->cap = 7;
    char* buf = ret->buf;
    EXPECT_EQ(rzfncSetRetstg(ret, wanted), 0);
    EXPECT_EQ(ret->cap, 300);
    // A fixed buffer is never moved or reallocated.
    EXPECT_EQ(ret->buf, buf);
  }
}

TEST(Retstg, FailedReallocationKeepsBufferAndCapacity) {
  devhost::ResultArea area(devhost::Pooled{100000, 16});
  RETSTG* ret = area.record();
  char* buf = ret->buf;
  // Only the next reallocation fails.
  area.pool()->fail_next(1);
  const int64_t rc = rzfncSetRetstg(ret, 5000);
  // The low 32 bits are RC_FNC_NOMEMORY, sign-extended into the 64-bit return.
  EXPECT_EQ(rc, static_cast<int64_t>(0xFFFFFFFF8001D811ull));
  EXPECT_EQ(static_cast<int32_t>(rc), RC_FNC_NOMEMORY);
  EXPECT_EQ(ret->buf, buf);
  // On failure the record keeps its old buffer and capacity, so the caller can go on using them.
  EXPECT_EQ(ret->cap, 16);
}

}  // namespace
