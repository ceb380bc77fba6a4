// The character-informat routine: the window and result size by informat
// kind, the request it hands xfxbic, staging in scratch, and the result
// length. The course it shares with the other routines (no task, refusals,
// releases) is tested in shared_course_test.cpp.
#include <optional>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

// Fixture for the character-informat tests; its helper gives the base address against which each
// expected XFREQ.in offset is measured.
class FncinpcTest : public ModuleTest {
 protected:
  // Source address of the call's argument 0.
  static const char* source(Call& call) {
    return static_cast<const FNCSTR*>(call.get()->args[0].value)->data;
  }
};

// One row of expectations: for a source text, informat name and optional width, the w, window
// offset, inlen and outlen that inpc must put in its single xfxbic request.
struct KindCase {
  const char* label;
  std::string text;
  const char* name;
  std::optional<int> width;
  int want_w;
  int want_offset;  // of XFREQ.in in the source
  int want_n;
  int want_outlen;
};

// Worked row: "$HEX without width" on the 10-byte "  a1b2c3  " keeps w 10, skips the two leading
// blanks (offset 2), passes the 6 digits and asks for 3 output bytes; "$BINARY t 7" still asks for
// 1 byte although 7 bits make no whole byte.
TEST_F(FncinpcTest, WindowAndResultSizeByKindTable) {
  const std::string digits = "  a1b2c3  ";
  const std::vector<KindCase> cases = {
      {"$HEX without width", digits, "$hex", std::nullopt, 10, 2, 6, 3},
      {"$HEX width 4", digits, "$hex", 4, 4, 2, 2, 1},
      {"$OCTAL t 7", " 1234567", "$octal", std::nullopt, 8, 1, 7, 2},
      {"$BINARY t 16", "0101010101010101", "$binary", std::nullopt, 16, 0, 16, 2},
      {"$BINARY t 7 gives R 0, u 1", "0101010", "$binary", std::nullopt, 7, 0, 7, 1},
      {"$BASE64X t 6", "QUJDRE  ", "$base64x", std::nullopt, 8, 0, 6, 4},
      {"$BASE64X t 5", "QUJDR", "$base64x", std::nullopt, 5, 0, 5, 3},
      {"$BASE64XY sized as BASE64X", " QUJDRE ", "$base64xy", std::nullopt, 8, 1, 6, 4},
      {"all-blank window", "    ", "$hex", std::nullopt, 4, 0, 0, 1},
      {"$HEXA is the default kind", " a1 ", "$hexa", std::nullopt, 10, 0, 4, 32767},
      {"$CB reads two bytes per window byte", "0123456789", "$cb", 4, 4, 0, 8, 32767},
      {"$CB never past the source", "01234", "$cb", 4, 4, 0, 5, 32767},
      {"$PHEX", "12345", "$phex", 3, 3, 0, 3, 5},
      {"default kind, width above the length", "abcde", "$upcase", 20, 20, 0, 5, 32767},
      {"default kind, width below the length", "abcde", "$upcase", 2, 2, 0, 2, 32767},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    // Capacity starts at 16, so any row whose outlen is above 16 (such as the 32767 rows) also
    // checks that the buffer was grown before the service wrote into it.
    ResultArea area(Pooled{.maxlen = 32767, .cap = 16});
    Call call;
    call.text_value(c.text).name(c.name);
    if (c.width) call.width(*c.width);

    ASSERT_EQ(inpc(call, area), 0);

    // A successful conversion leaves the marks count at 0.
    EXPECT_EQ(marks(call.get()), 0);
    const ServiceCall conv = one("xfxbic");
    EXPECT_EQ(conv.req.w, c.want_w);
    EXPECT_EQ(conv.req.d, 0);
    EXPECT_EQ(conv.req.in, source(call) + c.want_offset);
    EXPECT_EQ(conv.req.inlen, c.want_n);
    // The bytes the service saw must be exactly the window slice of the source, not a copy with
    // blanks or other bytes.
    EXPECT_EQ(conv.text,
              c.text.substr(static_cast<size_t>(c.want_offset), static_cast<size_t>(c.want_n)));
    EXPECT_EQ(conv.req.outlen, c.want_outlen);
    // Output goes straight into the result buffer, with no staging, when outlen fits.
    EXPECT_EQ(conv.req.out, area.record()->buf);
    EXPECT_EQ(conv.req.ctl, 0);
    EXPECT_EQ(conv.req.outused, 0);
    EXPECT_TRUE(pads_zero(conv.req));
    EXPECT_FALSE(overran);
    EXPECT_GE(area.record()->cap, c.want_outlen);
    EXPECT_EQ(area.record()->len, c.want_outlen);
    // pattern(n) is what the scripted service writes, so an equal result shows the bytes were kept
    // in place and not shifted.
    EXPECT_EQ(area.text(), pattern(c.want_outlen));
    expect_released_once();
  }
}

struct LimitCase {
  bool fixed;
  int64_t maxlen;
  int want_outlen;
};

// The default kind ignores the source length and asks for maxlen bytes, capped at 32767, in both
// pooled and fixed areas.
TEST_F(FncinpcTest, DefaultKindIsSizedByMaxlenUpTo32767) {
  const std::vector<LimitCase> cases = {
      {false, 200, 200},    {false, 40000, 32767}, {true, 200, 200},
      {true, 40000, 32767}, {false, 1, 1},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixed ? "fixed " : "pooled ") + std::to_string(c.maxlen));
    log.clear();
    ResultArea pooled(Pooled{.maxlen = c.maxlen, .cap = 0});
    // Both areas are built each time, but only the one chosen by c.fixed is handed to inpc.
    ResultArea fixed(Fixed{.maxlen = c.maxlen});
    ResultArea& area = c.fixed ? fixed : pooled;
    Call call;
    call.text_value("abc").name("$upcase");

    ASSERT_EQ(inpc(call, area), 0);

    const ServiceCall conv = one("xfxbic");
    EXPECT_EQ(conv.req.outlen, c.want_outlen);
    EXPECT_EQ(conv.req.out, area.record()->buf);
    EXPECT_FALSE(overran);
    EXPECT_EQ(area.record()->len, c.want_outlen);
    // Intact guards show the service's write of up to 32767 bytes stayed inside the buffer.
    EXPECT_TRUE(area.guards_intact());
  }
}

// The result length is the service's outused cut to outlen: with maxlen 200, an outused of 300 or
// 201 gives 200, while 150 gives 150 and 0 gives 0.
TEST_F(FncinpcTest, ResultLengthIsOutusedCutToTheOutputLength) {
  for (const auto& [outused, want] :
       std::vector<std::pair<int, int>>{{300, 200}, {201, 200}, {200, 200}, {150, 150}, {0, 0}}) {
    SCOPED_TRACE(outused);
    ResultArea area(Pooled{.maxlen = 200, .cap = 16});
    Call call;
    call.text_value("abc").name("$upcase");
    // script.outused sets the count the scripted service reports back.
    script.outused = outused;

    ASSERT_EQ(inpc(call, area), 0);
    EXPECT_EQ(area.record()->len, want);
  }
}

// With maxlen 0 the service writes one byte of scratch; nothing is copied.
TEST_F(FncinpcTest, MaxlenZeroStagesOneByteInScratchInEveryArena) {
  // Every arena is run with both area kinds; the scratch count is checked only outside kRoomy.
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    for (const bool is_fixed : {false, true}) {
      SCOPED_TRACE(std::string(arena_name(a)) + (is_fixed ? ", fixed" : ", pooled"));
      use_arena(a);
      log.clear();
      ResultArea pooled(Pooled{.maxlen = 0, .cap = 0});
      ResultArea fixed(Fixed{.maxlen = 0});
      ResultArea& area = is_fixed ? fixed : pooled;
      Call call;
      call.text_value("a1b2").name("$hex");

      ASSERT_EQ(inpc(call, area), 0);

      const ServiceCall conv = one("xfxbic");
      // Even with maxlen 0 the service is allowed one byte, but that byte lands in scratch rather
      // than in the result buffer, and the result stays empty.
      EXPECT_EQ(conv.req.outlen, 1);
      EXPECT_NE(conv.req.out, nullptr);
      EXPECT_NE(conv.req.out, area.record()->buf);
      EXPECT_EQ(area.record()->len, 0);
      EXPECT_TRUE(area.guards_intact());
      if (a != Arena::kRoomy) {
        EXPECT_EQ(scratch_allocs(), 1);
      }
      expect_released_once();
    }
  }
}

// $PHEX on an empty window asks for no negative length and reports none.
TEST_F(FncinpcTest, PhexEmptyWindowGivesAnEmptyResult) {
  // Overrides $PHEX's attributes; the third value -1 leaves the format without a default width, as
  // in the no-width numeric test.
  names["$PHEX"] = attrs(0, 100, -1, 0, 31, 0);
  // Two ways to get an empty window: an empty source with no width, and a non-empty source with
  // width 0.
  for (const auto& [text, width] :
       std::vector<std::pair<std::string, Arg>>{{"", kAbsent}, {"123", val(0)}}) {
    SCOPED_TRACE("source [" + text + "]");
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 0});
    Call call;
    call.text_value(text).name("$phex");
    pass_args(call, width, kAbsent, 0);
    script.outused = 0;

    ASSERT_EQ(inpc(call, area), 0);

    const ServiceCall conv = one("xfxbic");
    // An empty window gives inlen 0 and an outlen of 1, never a negative length, and the reported
    // result is still empty.
    EXPECT_EQ(conv.req.inlen, 0);
    EXPECT_EQ(conv.req.outlen, 1);
    EXPECT_FALSE(overran);
    EXPECT_EQ(area.record()->len, 0);
  }
}

// A result sized 0 still lets the service write one byte: the buffer has
// been grown to hold it first.
TEST_F(FncinpcTest, ZeroSizedResultGrowsTheBufferToOneByte) {
  // Both sources size the result at 0 bytes ("0101010" holds no whole byte, and four blanks hold
  // no digits), yet the service is still given one byte.
  for (const auto& [text, name] :
       std::vector<std::pair<std::string, std::string>>{{"0101010", "$binary"}, {"    ", "$hex"}}) {
    SCOPED_TRACE(name);
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 0});
    // The area starts with no buffer, so the single realloc checked below is what makes the byte
    // writable.
    ASSERT_EQ(area.record()->buf, nullptr);
    Call call;
    call.text_value(text).name(name);

    ASSERT_EQ(inpc(call, area), 0);

    EXPECT_EQ(area.pool()->realloc_calls(), 1);
    ASSERT_NE(area.record()->buf, nullptr);
    EXPECT_GE(area.pool()->block_size(area.record()->buf), 1);
    const ServiceCall conv = one("xfxbic");
    EXPECT_EQ(conv.req.outlen, 1);
    EXPECT_EQ(conv.req.out, area.record()->buf);
    EXPECT_FALSE(overran);
    // Here the byte is written into the result buffer itself and kept, so the length is 1, unlike
    // the maxlen 0 case, where it stays in scratch.
    EXPECT_EQ(area.record()->len, 1);
    EXPECT_TRUE(area.guards_intact());
  }
}

}  // namespace
}  // namespace modtest
