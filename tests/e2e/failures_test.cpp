// Refused arguments, failed reads, call modes and the host's refusals.
#include "host/status.h"
#include "module_fixture.h"
#include "tests/support/service_log.h"

namespace e2e {
namespace {

using FailureTest = ModuleTest;

// Picks which of the module's four entry points a case calls; only kReadn writes its result into a
// double instead of a result area.
enum class Fn { kFmtc, kFmtn, kReadc, kReadn };

struct BadCall {
  const char* what;
  const char* name;
  Spec spec;
  Fn fn;
  // Index of the one argument the module must flag: these cases put the value at 0, the name at 1,
  // the width at 2 and the decimals at 3. A width of -1 adds a third argument, and the mark then
  // moves to it even though the oversized width is in the name.
  int marked;
};

TEST_F(FailureTest, RefusedArgumentsAreMarkedAndNothingIsWritten) {
  const BadCall cases[] = {
      {"unknown format", "$NOSUCH.", {}, Fn::kFmtc, 1},
      {"numeric informat named with $", "$HEX", {}, Fn::kReadn, 1},
      {"numeric format named with $ after blanks", "  $F", {}, Fn::kFmtn, 1},
      {"character format used for a number", "BASE64X", {}, Fn::kFmtn, 1},
      {"width argument too large", "F", {.width = 99999}, Fn::kFmtn, 2},
      {"width in the name too large, two arguments", "F99.", {}, Fn::kFmtn, 1},
      {"width in the name too large, width -1 (not given)", "F99.", {.width = -1}, Fn::kFmtn, 2},
      {"decimals above the width", "F", {.width = 5, .decimals = 6}, Fn::kFmtn, 3},
      {"decimals for text", "$HEX", {.width = 4, .decimals = 1}, Fn::kReadc, 3},
      {"width too large for an informat", "HEX", {.width = 17}, Fn::kReadn, 2},
  };
  // Each case gets a fresh call and result area, but the task is shared across all ten. Its count
  // after the loop is six, one for each width or decimals refusal, so the four cases refused by
  // name leave no handle.
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.what);
    devhost::ResultArea area(devhost::Pooled{});
    devhost::Call call;
    double number = kUntouched;
    // Only format_number takes a number. The others get "4142", which is valid hex, so each
    // refusal comes from the name, width or decimals and never from the value.
    if (c.fn == Fn::kFmtn) {
      call.number_value(1.0);
    } else {
      call.text_value("4142");
    }
    add_spec(call, c.name, c.spec);
    int status = 0;
    switch (c.fn) {
      case Fn::kFmtc:
        status = module.format_text(call.get(), area.record());
        break;
      case Fn::kFmtn:
        status = module.format_number(call.get(), area.record());
        break;
      case Fn::kReadc:
        status = module.read_text(call.get(), area.record());
        break;
      case Fn::kReadn:
        status = module.read_number(call.get(), &number);
        break;
    }
    EXPECT_EQ(status, RC_FNC_ARGINVALID);
    EXPECT_EQ(call.marked(), c.marked);
    // Exactly one of the four argument slots is flagged: the one at c.marked.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(call.invalid(k), k == c.marked) << k;
    // kUnsetLen and kUntouched show that neither the result area nor the double was written.
    EXPECT_EQ(area.record()->len, devhost::ResultArea::kUnsetLen);
    EXPECT_EQ(number, kUntouched);
    EXPECT_EQ(area.pool()->realloc_calls(), 0);
  }
  // A refused argument returns before any release: the six handles that the
  // parser resolved before refusing a width or decimals stay with the task
  // even in mode "x", and scratch was never taken.
  EXPECT_EQ(host.current_task().live_handles(), 6);
  EXPECT_TRUE(host.current_task().scratch().at_start());
}

// A value the informat cannot decode is flagged at argument 0. "123" is an odd count of hex
// digits, "018" and "10201010" each hold a digit outside their base, and "Zg=" falls short of a
// four-character group.
TEST_F(FailureTest, FailedReadsMarkTheValue) {
  const std::pair<const char*, const char*> bad_text[] = {
      {"zz", "$HEX"},          {"123", "$HEX"},     {"018", "$OCTAL"},
      {"10201010", "$BINARY"}, {"Zg=", "$BASE64X"}, {"Z===", "$BASE64X"},
  };
  for (const auto& [value, name] : bad_text) {
    SCOPED_TRACE(std::string(name) + " " + value);
    const TextResult r = readc(value, name);
    EXPECT_EQ(r.status, RC_FNC_ARGINVALID);
    EXPECT_EQ(r.marked, 0);
    EXPECT_EQ(r.len, devhost::ResultArea::kUnsetLen);
  }
  const std::pair<const char*, const char*> bad_numbers[] = {
      {"abc", "F8."}, {"1.2.3", "F8."}, {"1e", "E5."}, {"XYZ", "HEX4."}, {"1 2", "F3."},
  };
  for (const auto& [value, name] : bad_numbers) {
    SCOPED_TRACE(std::string(name) + " " + value);
    const NumberResult r = readn(value, name);
    EXPECT_EQ(r.status, RC_FNC_ARGINVALID);
    EXPECT_EQ(r.marked, 0);
  }
  // Failed reads through the fixture's readc and readn leave no live handle and scratch untouched.
  EXPECT_EQ(host.current_task().live_handles(), 0);
  EXPECT_TRUE(host.current_task().scratch().at_start());
}

TEST_F(FailureTest, ModeXReleasesEveryHandleOtherModesKeepThem) {
  devhost::ServiceLog log(host);
  log.record<devhost::svc::Xfrname>();
  log.record<devhost::svc::Xfrdel>();
  // Mode 'x' runs first and leaves no handle, so the six live after mode ' ' are that mode's
  // alone. Each round resolves two names, so three rounds give six, and mode 'x' releases the
  // failed F4. read's handle too.
  for (uint8_t mode : {uint8_t{'x'}, uint8_t{' '}}) {
    SCOPED_TRACE(mode);
    // Clearing the log makes the service counts per mode; the task's handles are not reset.
    log.clear();
    for (int i = 0; i < 3; ++i) {
      devhost::ResultArea area(devhost::Pooled{});
      devhost::Call fc;
      fc.text_value("AB").name("$HEX4.").mode(mode);
      EXPECT_EQ(module.format_text(fc.get(), area.record()), 0);
      devhost::Call rn;
      rn.text_value("zz").name("F4.").mode(mode);  // fails, still releases in mode x
      double v = 0;
      EXPECT_EQ(module.read_number(rn.get(), &v), RC_FNC_ARGINVALID);
    }
    const bool release = mode == 'x';
    EXPECT_EQ(log.count("xfrname"), 6u);
    EXPECT_EQ(log.count("xfrdel"), release ? 6u : 0u);
    EXPECT_EQ(host.current_task().live_handles(), release ? 0 : 6);
  }
}

// While the host reports no task, every entry point refuses. Once the flag is cleared the same
// call succeeds, so the refusal leaves nothing behind.
TEST_F(FailureTest, NoTaskIsRefused) {
  host.set_notask(true);
  EXPECT_EQ(fmtc("AB", "$HEX4.").status, RC_FNC_NOTASK);
  EXPECT_EQ(fmtn(1.0, "F4.").status, RC_FNC_NOTASK);
  EXPECT_EQ(readc("41", "$HEX").status, RC_FNC_NOTASK);
  EXPECT_EQ(readn("1", "F4.").status, RC_FNC_NOTASK);
  host.set_notask(false);
  EXPECT_EQ(fmtc("AB", "$HEX4.").text, "4142");
}

using FailureDeathTest = ModuleTest;

// The stub hands the service its identifier in r11; the host's routine for
// an empty slot names it.
TEST_F(FailureDeathTest, AnEmptyServiceSlotNamesItself) {
  // With this slot empty, the first format call reaches the host's empty-slot routine, which ends
  // the process naming the vector and slot.
  host.set_service(kSvcXfxbpc, nullptr);
  EXPECT_DEATH(fmtc("AB", "$HEX4."), "vector 39 slot 21");
}

}  // namespace
}  // namespace e2e
