// The format routine: result sizing by format name, output straight into the
// result buffer or staged in scratch, justification, and the refusal of a
// value too long to size. The course it shares with the other routines (no
// task, refusals, releases) is tested in shared_course_test.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

class FncputTest : public ModuleTest {
 protected:
  static const char* source(Call& call) {
    return static_cast<const FNCSTR*>(call.get()->args[0].value)->data;
  }
};

// The character format function on AB with $HEX8. (two arguments).
TEST_F(FncputTest, WorkedExampleHex8OnTwoBytes) {
  ResultArea area(Pooled{.maxlen = 32767, .cap = 0});
  Call call;
  call.text_value("AB").name("$HEX8.");

  ASSERT_EQ(put(call, area), 0);

  EXPECT_EQ(log.names(),
            (std::vector<std::string>{"wzrlchr", "znamsuf", "xfrname", "xfxbpc", "xfrdel"}));
  EXPECT_EQ(one("znamsuf").text, "$HEX8");
  const ServiceCall resolve = one("xfrname");
  EXPECT_EQ(resolve.text, "$HEX");
  EXPECT_EQ(resolve.num(3), 'F');
  const ServiceCall conv = one("xfxbpc");
  EXPECT_EQ(conv.req.w, 8);
  EXPECT_EQ(conv.req.d, 0);
  EXPECT_EQ(conv.req.in, source(call));
  EXPECT_EQ(conv.req.inlen, 2);
  EXPECT_EQ(conv.text, "AB");
  EXPECT_EQ(conv.req.out, area.record()->buf);
  EXPECT_EQ(conv.req.outlen, 4);
  EXPECT_EQ(conv.req.ctl, 16);
  EXPECT_EQ(conv.req.outused, 0);
  EXPECT_TRUE(pads_zero(conv.req));
  EXPECT_GE(area.record()->cap, 4);
  EXPECT_FALSE(overran);
  EXPECT_EQ(area.record()->len, 4);
  EXPECT_EQ(area.text(), pattern(4));
  const ServiceCall release = one("xfrdel");
  EXPECT_EQ(release.ptr<void>(0), current_xfctx());
  EXPECT_EQ(release.ptr<void>(1), last_handle);
  EXPECT_EQ(marks(call.get()), 0);
  expect_released_once();
}

struct SizeCase {
  const char* label;
  std::string value;
  const char* name;
  std::optional<int> width;
  int want_w;
  int want_n;
};

TEST_F(FncputTest, ResultLengthByFormatNameTable) {
  names["$HEXA"] = attrs(1, 100, 6, 0, 31, 0);
  names["$CHARS"] = attrs(1, 100, 6, 0, 31, 0);
  const std::string ten = "abcdefghij";
  const std::string four = "\x01\x02\x03\x04";
  const std::vector<SizeCase> cases = {
      {"$CHAR without width", ten, "$char", std::nullopt, 10, 10},
      {"$CHAR width 3", ten, "$char", 3, 3, 3},
      {"$F width 5", ten, "$f", 5, 5, 5},
      {"$F without width", ten, "$f", std::nullopt, 10, 10},
      {"$F without width, empty value", "", "$f", std::nullopt, 0, 0},
      {"$HEX width 20", four, "$hex", 20, 20, 8},
      {"$HEX width 3", four, "$hex", 3, 3, 3},
      {"$HEX without width", four, "$hex", std::nullopt, 4, 4},
      {"$BINARY width 64", four, "$binary", 64, 64, 32},
      {"$BINARY width 16", four, "$binary", 16, 16, 16},
      {"$OCTAL width 3", four, "$octal", 3, 3, 3},
      {"$OCTAL width 20", four, "$octal", 20, 20, 12},
      {"$OCTAL without width", four, "$octal", std::nullopt, 4, 4},
      {"$HEXA is no key", four, "$hexa", std::nullopt, 6, 6},
      {"$CHARS is no key", ten, "$chars", std::nullopt, 6, 6},
      {"other format takes its width", ten, "$upcase", 7, 7, 7},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    ResultArea area(Pooled{.maxlen = 32767, .cap = 16});
    Call call;
    call.text_value(c.value).name(c.name);
    if (c.width) call.width(*c.width);

    ASSERT_EQ(put(call, area), 0);

    const ServiceCall conv = one("xfxbpc");
    EXPECT_EQ(conv.req.w, c.want_w);
    EXPECT_EQ(conv.req.outlen, c.want_n);
    EXPECT_EQ(conv.req.inlen, static_cast<int>(c.value.size()));
    EXPECT_EQ(conv.req.out, area.record()->buf);
    EXPECT_EQ(area.record()->len, c.want_n);
    EXPECT_EQ(area.text(), pattern(c.want_n));
    EXPECT_EQ(count("xfxbpn"), 0U);
    expect_released_once();
  }
}

TEST_F(FncputTest, NumericValueGoesToXfxbpnWithTheHostsDouble) {
  ResultArea area(Pooled{.maxlen = 32767, .cap = 16});
  Call call;
  call.number_value(3.25).name("f").width(8).decimals(2);

  ASSERT_EQ(put(call, area), 0);

  EXPECT_EQ(count("xfxbpc"), 0U);
  EXPECT_EQ(one("xfrname").text, "F");
  const ServiceCall conv = one("xfxbpn");
  EXPECT_EQ(conv.req.in, call.get()->args[0].value);
  EXPECT_EQ(conv.req.inlen, 8);
  EXPECT_EQ(conv.req.w, 8);
  EXPECT_EQ(conv.req.d, 2);
  EXPECT_EQ(conv.req.outlen, 8);
  EXPECT_EQ(conv.req.ctl, 16);
  EXPECT_TRUE(pads_zero(conv.req));
  EXPECT_EQ(conv.req.out, area.record()->buf);
  EXPECT_EQ(area.record()->len, 8);
  EXPECT_EQ(*static_cast<const double*>(call.get()->args[0].value), 3.25);
  expect_released_once();
}

struct StageCase {
  const char* label;
  bool fixed;
  int64_t maxlen;
  int n;
  bool staged;
  int want_len;
};

TEST_F(FncputTest, OutputStagedOnlyWhenLongerThanMaxlenTable) {
  const std::vector<StageCase> cases = {
      {"N equal to maxlen, pooled", false, 100, 100, false, 100},
      {"N equal to maxlen, fixed", true, 100, 100, false, 100},
      {"N below maxlen", false, 100, 99, false, 99},
      {"N 200 with maxlen 100, pooled", false, 100, 200, true, 100},
      {"N 200 with maxlen 100, fixed", true, 100, 200, true, 100},
      {"N 5 with maxlen 0, pooled", false, 0, 5, true, 0},
      {"N 5 with maxlen 0, fixed", true, 0, 5, true, 0},
      {"N 1 with maxlen 1, pooled", false, 1, 1, false, 1},
      {"N 1 with maxlen 1, fixed", true, 1, 1, false, 1},
      {"N 200 with maxlen 1, pooled", false, 1, 200, true, 1},
      {"N 200 with maxlen 1, fixed", true, 1, 200, true, 1},
  };
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    for (const StageCase& c : cases) {
      SCOPED_TRACE(std::string(c.label) + ", " + arena_name(a));
      use_arena(a);
      log.clear();
      ResultArea pooled(Pooled{.maxlen = c.maxlen, .cap = 0});
      ResultArea fixed(Fixed{.maxlen = c.maxlen});
      ResultArea& area = c.fixed ? fixed : pooled;
      Call call;
      call.text_value("value").name("$char").width(c.n);

      ASSERT_EQ(put(call, area), 0);

      const ServiceCall conv = one("xfxbpc");
      EXPECT_EQ(conv.req.outlen, c.n);
      EXPECT_EQ(conv.req.out == area.record()->buf, !c.staged);
      EXPECT_NE(conv.req.out, nullptr);
      EXPECT_FALSE(overran);
      EXPECT_EQ(area.record()->len, c.want_len);
      EXPECT_EQ(area.text(), pattern(c.want_len));
      EXPECT_TRUE(area.guards_intact());
      if (a != Arena::kRoomy) {
        EXPECT_EQ(scratch_allocs(), c.staged ? 1 : 0);
      }
      expect_released_once();
    }
  }
}

struct WideMaxlenCase {
  const char* label;
  bool format;  // fncput; else fncinpc
  int64_t maxlen;
  int want_outlen;  // what the service is told it may write
  int want_len;
};

// Only the low 32 bits of maxlen say what the host accepts. A result length
// built from the whole field would claim more than the buffer holds. A
// negative field accepts nothing, whatever its low half says: the buffer is
// never grown past it, and the informat writes its one byte in scratch.
// One byte accepted comes back as the service's first byte, never stale.
TEST_F(FncputTest, MaxlenWithHighBitsSetHandsBackOnlyWhatFitsTable) {
  const int64_t k4G = int64_t{1} << 32;
  const std::vector<WideMaxlenCase> cases = {
      {"format, 2^32", true, k4G, 64, 0},
      {"format, 2^32 + 2", true, k4G + 2, 64, 2},
      {"format, 0xFFFFFFFF", true, 0xFFFFFFFF, 64, 0},
      {"format, -2^32 + 256", true, 256 - k4G, 64, 0},
      {"format, 1", true, 1, 64, 1},
      {"format, -1", true, -1, 64, 0},
      {"format, -2^63", true, INT64_MIN, 64, 0},
      {"informat, 2^32", false, k4G, 1, 0},
      {"informat, 2^32 + 2", false, k4G + 2, 2, 2},
      {"informat, 0xFFFFFFFF", false, 0xFFFFFFFF, -1, 0},
      {"informat, -2^32 + 256", false, 256 - k4G, 1, 0},
      {"informat, 1", false, 1, 1, 1},
      {"informat, -1", false, -1, 1, 0},
      {"informat, -2^63", false, INT64_MIN, 1, 0},
  };
  for (const WideMaxlenCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    ResultArea area(Pooled{.maxlen = 0, .cap = 16});
    area.set_maxlen(c.maxlen);  // a host may set any bits; the area refuses a negative one
    Call call;
    const int rc = c.format ? put(call.text_value(pattern(64)).name("$hex"), area)
                            : inpc(call.text_value(std::string(64, '7')).name("$hex"), area);

    ASSERT_EQ(rc, 0);
    EXPECT_EQ(one(c.format ? "xfxbpc" : "xfxbic").req.outlen, c.want_outlen);
    EXPECT_EQ(area.record()->len, c.want_len);
    EXPECT_EQ(area.text(), pattern(c.want_len));
    EXPECT_LE(area.record()->len, area.record()->cap);
    EXPECT_FALSE(overran);
    EXPECT_TRUE(area.guards_intact());
    expect_released_once();
  }
}

struct JustifyCase {
  const char* suffix;
  const char* want;
};

// The service writes " ab   "; the letter after "-" decides what happens to
// it, and xfrdel comes after the justification.
TEST_F(FncputTest, JustificationByAlignmentLetterTable) {
  const std::vector<JustifyCase> cases = {
      {"", " ab   "},   {"-L", "ab    "}, {"-l", "ab    "}, {"-R", "    ab"}, {"-r", "    ab"},
      {"-C", "  ab  "}, {"-c", "  ab  "}, {"-X", " ab   "}, {"-", " ab   "},  {"-Rx", "    ab"},
  };
  for (const JustifyCase& c : cases) {
    SCOPED_TRACE(std::string("suffix [") + c.suffix + "]");
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 16});
    Call call;
    call.text_value("abc").name(std::string("$char") + c.suffix).width(6);
    script.text = " ab   ";

    ASSERT_EQ(put(call, area), 0);

    EXPECT_EQ(area.text(), c.want);
    EXPECT_EQ(text_at_xfrdel, c.want);
    EXPECT_EQ(log.names().back(), "xfrdel");
  }
}

// A staged result is justified within the part handed back.
TEST_F(FncputTest, StagedResultIsJustifiedAfterTheCut) {
  ResultArea area(Pooled{.maxlen = 6, .cap = 0});
  Call call;
  call.text_value("abc").name("$char-r").width(10);
  script.text = "ab        ";

  ASSERT_EQ(put(call, area), 0);
  EXPECT_EQ(area.text(), "    ab");
}

// A character value whose length reads as negative in its low 32 bits is
// refused after the parser has resolved the format: the handle (call mode
// "x") and scratch are released once, as on every return after the parser.
TEST_F(FncputTest, ValueOf2To31BytesIsRefusedAndReleasesTheCourse) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    for (const uint8_t mode : {uint8_t{'x'}, uint8_t{'y'}}) {
      for (const int64_t len : {int64_t{1} << 31, (int64_t{1} << 32) - 1}) {
        SCOPED_TRACE(testing::Message()
                     << arena_name(a) << ", mode " << mode << ", length " << len);
        use_arena(a);
        log.clear();
        ResultArea area(Pooled{.maxlen = 100, .cap = 16});
        const RETSTG before = *area.record();
        Call call;
        call.text_value("abc").name("$upcase").mode(mode);
        static_cast<FNCSTR*>(call.get()->args[0].value)->len = len;

        EXPECT_EQ(put(call, area), RC_FNC_ARGINVALID);

        EXPECT_EQ(marks(call.get()), 1);
        EXPECT_TRUE(call.invalid(0));
        EXPECT_TRUE(same_record(before, *area.record()));
        EXPECT_EQ(count("xfxbpc") + count("xfxbpn"), 0U);
        if (mode == 'x') {
          EXPECT_EQ(one("xfrdel").ptr<void>(1), last_handle);
        } else {
          EXPECT_EQ(count("xfrdel"), 0U);
        }
        EXPECT_EQ(scratch_allocs(), 0);
        expect_released_once();
      }
    }
  }
}

struct NegativeWidthCase {
  const char* label;
  bool numeric;
  const char* name;
  int width;
  int want_w;
  int want_n;
};

// A format whose minimum width is below zero lets a negative width through
// the parser. Where the width is the result length, the result is empty:
// the engine gets the result buffer with no room, and the width as settled.
// Flag 0x200 lets the default decimals (0) stand above such a width.
TEST_F(FncputTest, NegativeWidthGivesAnEmptyResultTable) {
  for (const char* n : {"F", "$F", "$CHAR", "$UPCASE", "$HEX"})
    names[n] = attrs(-5, 100, 10, 0, 31, 0, 0x200);
  const std::vector<NegativeWidthCase> cases = {
      {"numeric", true, "f", -2, -2, 0},
      {"numeric at the minimum", true, "f", -5, -5, 0},
      {"$F", false, "$f", -2, -2, 0},
      {"$CHAR", false, "$char", -2, -2, 0},
      {"other character format", false, "$upcase", -2, -2, 0},
      {"$HEX takes the value's length", false, "$hex", -2, 5, 5},
  };
  for (const NegativeWidthCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 16});
    Call call;
    if (c.numeric) {
      call.number_value(1.5);
    } else {
      call.text_value("abcde");
    }
    call.name(c.name).width(c.width);

    ASSERT_EQ(put(call, area), 0);

    const ServiceCall conv = one(c.numeric ? "xfxbpn" : "xfxbpc");
    EXPECT_EQ(conv.req.w, c.want_w);
    EXPECT_EQ(conv.req.outlen, c.want_n);
    EXPECT_EQ(conv.req.out, area.record()->buf);
    EXPECT_EQ(area.record()->len, c.want_n);
    EXPECT_EQ(area.text(), pattern(c.want_n));
    EXPECT_EQ(marks(call.get()), 0);
    expect_released_once();
  }
}

struct UnsetCase {
  const char* label;
  bool numeric;
  std::string value;
  const char* name;
  int want;  // width and result length
};

// A width the parser leaves unset: $BASE64X takes the full encoding's
// length, anything else gives an empty result; neither is an error.
TEST_F(FncputTest, UnsetWidthAfterSizingTable) {
  names["$ODD"] = attrs(1, 100, -1, 0, 31, 0);
  names["ODD"] = attrs(1, 100, -1, 0, 31, 0);
  const std::vector<UnsetCase> cases = {
      {"$BASE64X, 5 bytes", false, "abcde", "$base64x", 8},
      {"$BASE64X, 3 bytes", false, "abc", "$base64x", 4},
      {"$BASE64X, 1 byte", false, "a", "$base64x", 4},
      {"$BASE64X, 7 bytes", false, "abcdefg", "$base64x", 12},
      {"$BASE64XY, 5 bytes", false, "abcde", "$base64xy", 8},
      {"character format without default width", false, "abcde", "$odd", 0},
      {"numeric format without default width", true, "", "odd", 0},
  };
  for (const UnsetCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 16});
    Call call;
    if (c.numeric) {
      call.number_value(1.0);
    } else {
      call.text_value(c.value);
    }
    call.name(c.name);

    ASSERT_EQ(put(call, area), 0);

    const ServiceCall conv = one(c.numeric ? "xfxbpn" : "xfxbpc");
    EXPECT_EQ(conv.req.w, c.want);
    EXPECT_EQ(conv.req.outlen, c.want);
    EXPECT_EQ(area.record()->len, c.want);
    EXPECT_EQ(marks(call.get()), 0);
    expect_released_once();
  }
}

// An empty result needs no memory: a result area whose buffer has not been
// allocated yet (capacity 0, no buffer) must still give status 0 and length 0,
// with the service told to write 0 bytes; a missing buffer is not a failed
// scratch allocation.
TEST_F(FncputTest, EmptyResultIntoAreaWithoutBuffer) {
  names["$ODD"] = attrs(1, 100, -1, 0, 31, 0);
  for (const auto& [value, name] : std::vector<std::pair<std::string, std::string>>{
           {"", "$f"}, {"", "$char"}, {"", "$base64x"}, {"abc", "$odd"}}) {
    SCOPED_TRACE(testing::Message() << name << " on [" << value << "]");
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 0});
    Call call;
    call.text_value(value).name(name);

    EXPECT_EQ(put(call, area), 0);

    EXPECT_EQ(area.record()->len, 0);
    EXPECT_EQ(one("xfxbpc").req.outlen, 0);
    expect_released_once();
  }
}

}  // namespace
}  // namespace modtest
