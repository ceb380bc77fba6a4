// ResultArea::text() believes the module's len only as far as the buffer the
// host gave holds it.
#include "devhost/runtime/result_area.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace devhost {
namespace {

char foreign[64];

// What the module left in the record, applied to a fresh area.
struct Case {
  const char* what;
  bool fixed;
  int64_t grow_to;  // > 0: the module first reallocates the buffer through the pool to this size
  bool foreign_buf;
  bool null_buf;
  int64_t len;
  std::string error;  // empty: text() gives len bytes
};

TEST(ResultAreaTest, TextIsBoundedByTheBufferTheHostGave) {
  const Case cases[] = {
      {"pooled, len = the block", false, 0, false, false, 16, ""},
      {"pooled, len past the block", false, 0, false, false, 17,
       "the module reported a result of 17 bytes in a result area that holds 16"},
      {"pooled, grown block", false, 40, false, false, 40, ""},
      {"pooled, past the grown block", false, 40, false, false, 41,
       "the module reported a result of 41 bytes in a result area that holds 40"},
      {"pooled, past a block shrunk in place", false, 8, false, false, 9,
       "the module reported a result of 9 bytes in a result area that holds 8"},
      {"pooled, past maxlen", false, 200, false, false, 101,
       "the module reported a result of 101 bytes in a result area that holds 100"},
      {"pooled, a foreign buffer", false, 0, true, false, 1,
       "the module reported a result of 1 bytes in a buffer the host never gave it"},
      {"pooled, no buffer", false, 0, false, true, 1,
       "the module reported a result of 1 bytes in a buffer the host never gave it"},
      {"pooled, no buffer, no result", false, 0, false, true, 0, ""},
      {"fixed, len = maxlen", true, 0, false, false, 100, ""},
      {"fixed, len past maxlen", true, 0, false, false, 101,
       "the module reported a result of 101 bytes in a result area that holds 100"},
      {"fixed, a foreign buffer", true, 0, true, false, 1,
       "the module reported a result of 1 bytes in a buffer the host never gave it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultArea area =
        c.fixed ? ResultArea(Fixed{.maxlen = 100}) : ResultArea(Pooled{.maxlen = 100, .cap = 16});
    RETSTG* r = area.record();
    r->len = 1;
    if (!c.foreign_buf && !c.null_buf) (void)area.text();  // a first look-up, kept
    if (c.grow_to > 0) {
      r->buf = static_cast<char*>(r->pool->realloc(r->pool, r->buf, c.grow_to, 0));
      r->cap = c.grow_to;
    }
    if (c.foreign_buf) r->buf = foreign;
    if (c.null_buf) r->buf = nullptr;
    r->len = c.len;
    if (c.error.empty()) {
      EXPECT_EQ(area.text().size(), static_cast<size_t>(c.len));
      EXPECT_EQ(area.text().data(), c.len > 0 ? r->buf : area.text().data());
    } else {
      try {
        (void)area.text();
        ADD_FAILURE() << "no ResultError";
      } catch (const ResultError& e) {
        EXPECT_EQ(e.what(), c.error);
      }
    }
  }
}

// The host owns maxlen: a module that changed it made no result to believe,
// and the area's own checks go by the host's value, never reading past the
// buffer by the module's.
TEST(ResultAreaTest, AChangedMaxlenIsTheModulesFault) {
  for (const bool fixed : {true, false}) {
    for (const int64_t changed : {int64_t{1} << 40, int64_t{2}}) {
      SCOPED_TRACE(std::string(fixed ? "fixed " : "pooled ") + std::to_string(changed));
      ResultArea area =
          fixed ? ResultArea(Fixed{.maxlen = 100}) : ResultArea(Pooled{.maxlen = 100, .cap = 16});
      RETSTG* r = area.record();
      r->len = 3;
      r->maxlen = changed;
      EXPECT_TRUE(area.maxlen_changed());
      EXPECT_EQ(area.text_if_fits().data(), nullptr);
      EXPECT_EQ(area.len_fault(), "the module changed the result area's maxlen from 100 to " +
                                      std::to_string(changed));
      EXPECT_THROW((void)area.text(), ResultError);
      EXPECT_TRUE(area.guards_intact());
      area.restore_maxlen();
      EXPECT_EQ(r->maxlen, 100);
      EXPECT_EQ(area.text().size(), 3u);
    }
  }
}

}  // namespace
}  // namespace devhost
