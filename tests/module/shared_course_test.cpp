// The course that every function routine runs around its own steps: no task,
// refused arguments, the release of the format handle and of scratch on every
// return after the parser, and the returns for failed growth, failed
// conversion and no scratch. Each test runs once for each FNCTAB entry,
// described in one small table; what a single routine does of its own is in
// its own file.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "tests/module/guarded.h"
#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

constexpr double kUntouched = -7.25;

// How the host calls one FNCTAB entry. The arguments are the same for all:
// 0 the value, 1 the name, 2 the width, 3 the decimals.
struct Routine {
  const char* label;
  int (*enter)(FNCCALL* call, RETSTG* ret, double* number);
  bool numeric_name;   // a numeric format or informat: no "$" in front
  bool number_value;   // argument 0 is a double, not a text
  bool number_result;  // the result is a double, not a result area
  bool format;         // kind F: decimals may not exceed the width
};

int enter_inpc(FNCCALL* call, RETSTG* ret, double* /*number*/) { return fncinpc(call, ret); }
int enter_inpn(FNCCALL* call, RETSTG* /*ret*/, double* number) { return fncinpn(call, number); }
int enter_put(FNCCALL* call, RETSTG* ret, double* /*number*/) { return fncput(call, ret); }

// The four entries: label, entry, numeric_name, number_value, number_result, format.
const Routine kInpc{"fncinpc", enter_inpc, false, false, false, false};
const Routine kInpn{"fncinpn", enter_inpn, true, false, true, false};
const Routine kPutText{"fncput_text", enter_put, false, false, false, true};
const Routine kPutNumber{"fncput_number", enter_put, true, true, false, true};

// gtest names the routine by its label in a failure, not by its bytes.
void PrintTo(const Routine& routine, std::ostream* os) { *os << routine.label; }

class SharedCourse : public ModuleTest, public testing::WithParamInterface<Routine> {
 protected:
  // Widths 1..100, default 10; decimals 0..31, default 0; for either kind.
  SharedCourse() { names["ABC"] = names["$ABC"] = attrs(1, 100, 10, 0, 31, 0); }

  static const Routine& routine() { return GetParam(); }

  // A name of the routine's kind: "$" in front of a character name.
  static std::string name(const std::string& tail) {
    return (routine().numeric_name ? "" : "$") + tail;
  }

  // The routine's value and a name it resolves, no more.
  static Call& value_and_name(Call& call, const std::string& tail = "abc") {
    if (routine().number_value) {
      call.number_value(2.5);
    } else {
      call.text_value("abc");
    }
    return call.name(name(tail));
  }

  // A call the routine completes. fncinpn copies the value to its width in
  // scratch; the others stage their result there when maxlen is 0.
  static Call& ordinary(Call& call) { return value_and_name(call).width(5); }

  int run(Call& call, ResultArea& area) { return run(call.get(), area); }
  int run(FNCCALL* call, ResultArea& area) {
    number_ = kUntouched;
    before(routine().number_result ? nullptr : &area);
    return routine().enter(call, area.record(), &number_);
  }

  size_t conversions() const {
    return count("xfxbic") + count("xfxbin") + count("xfxbpc") + count("xfxbpn");
  }

  // The result as the routine found it: the whole record, or the double.
  testing::AssertionResult result_untouched(const RETSTG& before, ResultArea& area) const {
    const bool same =
        routine().number_result ? number_ == kUntouched : same_record(before, *area.record());
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the result was changed";
  }
  // No result length set (the area may have grown), or the double untouched.
  testing::AssertionResult result_unset(ResultArea& area) const {
    const bool unset = routine().number_result ? number_ == kUntouched
                                               : area.record()->len == ResultArea::kUnsetLen;
    if (unset) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a result was set";
  }
  // A numeric value is the host's double: read, never written.
  static void expect_value_kept(Call& call) {
    if (routine().number_value) {
      EXPECT_EQ(*static_cast<const double*>(call.get()->args[0].value), 2.5);
    }
  }

  double number_ = kUntouched;
};

std::string routine_name(const testing::TestParamInfo<Routine>& info) { return info.param.label; }

// Which routines a refusal applies to.
enum class Only { kAll, kFormats, kNumericNames };

struct RefuseCase {
  const char* label;
  Only only;
  const char* name;  // after the routine's "$", if any
  Arg width;
  Arg decimals;
  int k;  // the argument marked
};

// Refused in call mode "x", also after the name was resolved: nothing is
// released, nothing converted, the result untouched.
TEST_P(SharedCourse, RefusedArgumentReturnsAtOnceTable) {
  const std::vector<RefuseCase> cases = {
      {"unknown name", Only::kAll, "nosuch", kAbsent, kAbsent, 1},
      {"width below minw", Only::kAll, "abc", val(0), kAbsent, 2},
      {"width above maxw", Only::kAll, "abc", val(101), kAbsent, 2},
      {"decimals above maxd", Only::kAll, "abc", val(5), val(32), 3},
      {"width from the name, two arguments", Only::kAll, "abc500", kAbsent, kAbsent, 1},
      {"decimals from the name, two arguments", Only::kAll, "abc.32", kAbsent, kAbsent, 1},
      {"decimals above the width", Only::kFormats, "abc", val(5), val(6), 3},
      {"character name for a number", Only::kNumericNames, "$abc", kAbsent, kAbsent, 1},
      {"character name after blanks", Only::kNumericNames, "  $abc", val(5), kAbsent, 1},
  };
  for (const RefuseCase& c : cases) {
    if (c.only == Only::kFormats && !routine().format) continue;
    if (c.only == Only::kNumericNames && !routine().numeric_name) continue;
    SCOPED_TRACE(c.label);
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 16});
    const RETSTG before = *area.record();
    Call call;
    value_and_name(call, c.name);
    pass_args(call, c.width, c.decimals, 0);

    EXPECT_EQ(run(call, area), RC_FNC_ARGINVALID);

    EXPECT_EQ(marks(call.get()), 1);
    EXPECT_TRUE(call.invalid(c.k));
    EXPECT_TRUE(result_untouched(before, area));
    EXPECT_EQ(conversions(), 0U);
    EXPECT_EQ(count("xfrdel"), 0U);
    expect_scratch_untouched();
  }
}

TEST_P(SharedCourse, OnlyCallModeXReleasesTheHandle) {
  for (const uint8_t mode : {uint8_t{'x'}, uint8_t{'X'}, uint8_t{'y'}, uint8_t{0}}) {
    SCOPED_TRACE(static_cast<int>(mode));
    log.clear();
    ResultArea area(Pooled{.maxlen = 100, .cap = 16});
    Call call;
    ordinary(call).mode(mode);

    ASSERT_EQ(run(call, area), 0);
    EXPECT_EQ(count("xfrdel"), mode == 'x' ? 1U : 0U);
    expect_released_once();
  }
}

// No task: refused before anything is read through the task record.
TEST_P(SharedCourse, NoTaskTouchesNothing) {
  ResultArea area(Pooled{.maxlen = 100, .cap = 16});
  const RETSTG before = *area.record();
  Call call;
  ordinary(call);
  host.set_notask(true);

  EXPECT_EQ(run(call, area), RC_FNC_NOTASK);

  EXPECT_TRUE(log.calls().empty());
  EXPECT_TRUE(result_untouched(before, area));
  EXPECT_EQ(marks(call.get()), 0);
  expect_value_kept(call);
  expect_scratch_untouched();
}

// Without a task the routine returns before it reads the call block's
// arguments: here the argument slots lie in an inaccessible page.
TEST_P(SharedCourse, NoTaskRefusesBeforeReadingAnyArgument) {
  host.set_notask(true);
  Guarded head(std::string(offsetof(FNCCALL, args), '\0'), Guarded::kFlushEnd);
  ResultArea area(Pooled{.maxlen = 100, .cap = 16});

  EXPECT_EQ(run(reinterpret_cast<FNCCALL*>(head.data()), area), RC_FNC_NOTASK);
  expect_scratch_untouched();
}

// Scratch refused: the handle and the mark are released all the same, and
// nothing is converted.
TEST_P(SharedCourse, NoScratchReturnsNoMemoryAndReleases) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock}) {
    SCOPED_TRACE(arena_name(a));
    use_arena(a);
    log.clear();
    arena().fail_next_allocs(1);
    ResultArea area(Pooled{.maxlen = 0, .cap = 0});
    Call call;
    ordinary(call);

    EXPECT_EQ(run(call, area), RC_FNC_NOMEMORY);

    EXPECT_EQ(scratch_allocs(), 1);
    EXPECT_EQ(conversions(), 0U);
    EXPECT_EQ(one("xfrdel").ptr<void>(1), last_handle);
    EXPECT_TRUE(result_unset(area));
    EXPECT_EQ(marks(call.get()), 0);
    expect_released_once();
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, SharedCourse,
                         testing::Values(kInpc, kInpn, kPutText, kPutNumber), routine_name);

// The routines that grow a result area.
class GrowingCourse : public SharedCourse {};

TEST_P(GrowingCourse, FailedGrowthReturnsItsStatusAndReleasesNothing) {
  ResultArea area(Pooled{.maxlen = 32767, .cap = 0});
  area.pool()->fail_next(1);
  const RETSTG before = *area.record();
  Call call;
  ordinary(call);

  EXPECT_EQ(run(call, area), RC_FNC_NOMEMORY);

  EXPECT_EQ(area.pool()->realloc_calls(), 1);
  EXPECT_EQ(area.record()->len, before.len);
  EXPECT_EQ(area.record()->buf, before.buf);
  EXPECT_EQ(marks(call.get()), 0);
  EXPECT_EQ(log.names(), (std::vector<std::string>{"znamsuf", "xfrname"}));
  expect_value_kept(call);
  expect_scratch_untouched();
}

INSTANTIATE_TEST_SUITE_P(Routines, GrowingCourse, testing::Values(kInpc, kPutText, kPutNumber),
                         routine_name);

// The routines that report a conversion the engine refused (fncput does not).
class CheckedCourse : public SharedCourse {};

// With the value copied to scratch (width 5) and read in place (width 1).
TEST_P(CheckedCourse, FailedConversionMarksTheSourceAndStillReleases) {
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    for (const int width : {5, 1}) {
      SCOPED_TRACE(testing::Message() << arena_name(a) << ", width " << width);
      use_arena(a);
      log.clear();
      ResultArea area(Pooled{.maxlen = 100, .cap = 16});
      Call call;
      value_and_name(call).width(width);
      script.rc = 1;

      EXPECT_EQ(run(call, area), RC_FNC_ARGINVALID);

      EXPECT_EQ(marks(call.get()), 1);
      EXPECT_TRUE(call.invalid(0));
      EXPECT_TRUE(result_unset(area));
      const ServiceCall release = one("xfrdel");
      EXPECT_EQ(release.ptr<void>(0), current_xfctx());
      EXPECT_EQ(release.ptr<void>(1), last_handle);
      EXPECT_EQ(log.names().back(), "xfrdel");
      expect_released_once();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Routines, CheckedCourse, testing::Values(kInpc, kInpn), routine_name);

}  // namespace
}  // namespace modtest
