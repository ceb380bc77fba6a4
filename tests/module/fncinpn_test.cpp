// The numeric-informat routine: the blank-filled copy of a short source, the
// request it hands xfxbin, and its returns.
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

constexpr double kUntouched = -7.25;

class FncinpnTest : public ModuleTest {
 protected:
  FncinpnTest() { names["ABC"] = attrs(1, 100, 10, 0, 31, 0); }

  static const char* source(Call& call) {
    return static_cast<const FNCSTR*>(call.get()->args[0].value)->data;
  }
};

struct FillCase {
  std::string text;
  int width;
  bool copied;
  std::string want_input;  // what the service can read: max(inlen, w) bytes
};

TEST_F(FncinpnTest, ShortSourceIsBlankFilledToTheWidthTable) {
  const std::vector<FillCase> cases = {
      {"12", 5, true, "12   "},
      {"", 3, true, "   "},
      {"12345", 5, false, "12345"},
      {"1234567", 5, false, "1234567"},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE("[" + c.text + "] width " + std::to_string(c.width));
    log.clear();
    Call call;
    call.text_value(c.text).name("abc").width(c.width);
    double result = kUntouched;

    ASSERT_EQ(inpn(call, &result), 0);

    const ServiceCall conv = one("xfxbin");
    EXPECT_EQ(conv.req.w, c.width);
    EXPECT_EQ(conv.req.d, 0);
    EXPECT_EQ(conv.req.inlen, static_cast<int>(c.text.size()));
    EXPECT_EQ(conv.req.in == source(call), !c.copied);
    EXPECT_EQ(wide_input, c.want_input);
    EXPECT_EQ(conv.req.out, &result);
    EXPECT_EQ(conv.req.outlen, 8);
    EXPECT_EQ(conv.req.ctl, 0);
    EXPECT_EQ(conv.req.outused, 0);
    EXPECT_TRUE(pads_zero(conv.req));
    EXPECT_EQ(result, script.number);
    EXPECT_EQ(scratch_allocs(), c.copied ? 1 : 0);
    expect_released_once();
  }
}

TEST_F(FncinpnTest, NoWidthMeansNoCopy) {
  names["ABC"] = attrs(1, 100, -1, 0, 31, 0);
  Call call;
  call.text_value("12").name("abc");
  double result = kUntouched;

  ASSERT_EQ(inpn(call, &result), 0);

  const ServiceCall conv = one("xfxbin");
  EXPECT_EQ(conv.req.w, -1);
  EXPECT_EQ(conv.req.in, source(call));
  EXPECT_EQ(conv.req.inlen, 2);
  EXPECT_EQ(scratch_allocs(), 0);
  expect_released_once();
}

// The copy is made and given back in every arena.
TEST_F(FncinpnTest, CopyReleasedToTheMarkInEveryArena) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    SCOPED_TRACE(arena_name(a));
    use_arena(a);
    log.clear();
    Call call;
    call.text_value("7").name("abc").width(9);
    double result = kUntouched;

    ASSERT_EQ(inpn(call, &result), 0);
    EXPECT_EQ(wide_input, "7" + blanks(8));
    expect_released_once();
  }
}

struct RefuseCase {
  const char* label;
  const char* name;
  Arg width;
  Arg decimals;
  int k;
};

// Refused in call mode "x", also after the name was resolved: no
// conversion, no release, the double untouched.
TEST_F(FncinpnTest, RefusedArgumentReturnsAtOnceTable) {
  const std::vector<RefuseCase> cases = {
      {"character informat name", "$abc", kAbsent, kAbsent, 1},
      {"character name after blanks", "  $abc", val(5), kAbsent, 1},
      {"unknown name", "nosuch", kAbsent, kAbsent, 1},
      {"width above maxw", "abc", val(101), kAbsent, 2},
      {"decimals above maxd", "abc", val(5), val(32), 3},
      {"decimals from the name, two arguments", "abc.32", kAbsent, kAbsent, 1},
  };
  for (const RefuseCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    Call call;
    call.text_value("12").name(c.name);
    pass_args(call, c.width, c.decimals, 0);
    double result = kUntouched;

    EXPECT_EQ(inpn(call, &result), RC_FNC_ARGINVALID);

    EXPECT_EQ(marks(call.get()), 1);
    EXPECT_TRUE(call.invalid(c.k));
    EXPECT_EQ(result, kUntouched);
    EXPECT_EQ(count("xfxbin"), 0U);
    EXPECT_EQ(count("xfrdel"), 0U);
    expect_scratch_untouched();
  }
}

TEST_F(FncinpnTest, FailedConversionMarksTheSourceAndStillReleases) {
  for (const int width : {5, 1}) {
    SCOPED_TRACE(width == 5 ? "copied source" : "source in place");
    log.clear();
    Call call;
    call.text_value("1x").name("abc").width(width);
    script.rc = 1;
    double result = kUntouched;

    EXPECT_EQ(inpn(call, &result), RC_FNC_ARGINVALID);

    EXPECT_EQ(marks(call.get()), 1);
    EXPECT_TRUE(call.invalid(0));
    EXPECT_EQ(result, kUntouched);
    const ServiceCall release = one("xfrdel");
    EXPECT_EQ(release.ptr<void>(0), current_xfctx());
    EXPECT_EQ(release.ptr<void>(1), last_handle);
    EXPECT_EQ(log.names().back(), "xfrdel");
    expect_released_once();
  }
}

TEST_F(FncinpnTest, OnlyCallModeXReleasesTheHandle) {
  for (const uint8_t mode : {uint8_t{'x'}, uint8_t{'X'}, uint8_t{'y'}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    log.clear();
    Call call;
    call.text_value("12").name("abc").width(5).mode(mode);
    double result = kUntouched;

    ASSERT_EQ(inpn(call, &result), 0);
    EXPECT_EQ(count("xfrdel"), mode == 'x' ? 1U : 0U);
    expect_released_once();
  }
}

TEST_F(FncinpnTest, NoTaskTouchesNothing) {
  Call call;
  call.text_value("12").name("abc").width(5);
  host.set_notask(true);
  double result = kUntouched;

  EXPECT_EQ(inpn(call, &result), RC_FNC_NOTASK);

  EXPECT_TRUE(log.calls().empty());
  EXPECT_EQ(result, kUntouched);
  EXPECT_EQ(marks(call.get()), 0);
  expect_scratch_untouched();
}

TEST_F(FncinpnTest, NoScratchForTheCopyReturnsNoMemory) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock}) {
    SCOPED_TRACE(arena_name(a));
    use_arena(a);
    log.clear();
    arena().fail_next_allocs(1);
    Call call;
    call.text_value("12").name("abc").width(5);
    double result = kUntouched;

    EXPECT_EQ(inpn(call, &result), RC_FNC_NOMEMORY);

    EXPECT_EQ(scratch_allocs(), 1);
    EXPECT_EQ(count("xfxbin"), 0U);
    EXPECT_EQ(one("xfrdel").ptr<void>(1), last_handle);
    EXPECT_EQ(result, kUntouched);
    EXPECT_EQ(marks(call.get()), 0);
    expect_released_once();
  }
}

}  // namespace
}  // namespace modtest
