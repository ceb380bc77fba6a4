// What the module does to the host's records: result areas, pools, scratch,
// service bytes and the locale's routine path.
#include <cstring>

#include "host/status.h"
#include "module_fixture.h"
#include "tests/support/service_log.h"

namespace e2e {
namespace {

using HostRecordsTest = ModuleTest;

// With maxlen 5, ten characters are cut to five in both buffer kinds, and the guards show nothing
// was written past the buffer.
TEST_F(HostRecordsTest, ResultsLongerThanMaxlenAreCut) {
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed buffer" : "pooled buffer");
    auto area = fixed ? std::make_unique<devhost::ResultArea>(devhost::Fixed{.maxlen = 5})
                      : std::make_unique<devhost::ResultArea>(devhost::Pooled{.maxlen = 5});
    const TextResult r = run_text(false, "abcdefghij", "$CHAR10.", {}, *area);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "abcde");
    EXPECT_TRUE(area->guards_intact());
    if (fixed) {
      EXPECT_EQ(area->record()->cap, 5);
    } else {
      EXPECT_EQ(area->pool()->realloc_calls(), 0);  // the first 16 bytes hold the 5
    }
    EXPECT_TRUE(host.current_task().scratch().at_start());
  }
}

TEST_F(HostRecordsTest, FixedBufferIsUsedInPlace) {
  devhost::ResultArea area(devhost::Fixed{.maxlen = 8});
  char* const buf = area.record()->buf;
  const TextResult r = run_text(false, "ABCD", "$HEX8.", {}, area);
  EXPECT_EQ(r.text, "41424344");
  // The module writes into the fixed buffer itself rather than replacing it.
  EXPECT_EQ(area.record()->buf, buf);
  EXPECT_TRUE(area.guards_intact());
  // The same area then takes the read back, decoding eight digits to four bytes.
  const TextResult back = run_text(true, "41424344", "$HEX", {}, area);
  EXPECT_EQ(back.text, "ABCD");
}

// 1500 bytes do not fit the 16-byte capacity, so the pool is asked once and the capacity is
// rounded up to whole kilobytes: 2048.
TEST_F(HostRecordsTest, PooledBufferGrowsInKilobytesOnce) {
  devhost::ResultArea area(devhost::Pooled{.maxlen = 100000, .cap = 16});
  const std::string value(1500, 'x');
  const TextResult r = run_text(false, value, "$CHAR.", {}, area);
  EXPECT_EQ(r.text, value);
  EXPECT_EQ(area.record()->cap, 2048);
  EXPECT_EQ(area.pool()->realloc_calls(), 1);
  EXPECT_EQ(area.pool()->last_flags(), 0x40000000);
  EXPECT_TRUE(area.guards_intact());
}

TEST_F(HostRecordsTest, PoolWithoutMemoryGivesNoMemoryAndLeavesTheResult) {
  devhost::ResultArea area(devhost::Pooled{.maxlen = 100000, .cap = 16});
  // The one realloc the 1500 bytes need fails: the status is RC_FNC_NOMEMORY, the capacity stays
  // 16 and the length is never set.
  area.pool()->fail_next(1);
  const TextResult r = run_text(false, std::string(1500, 'x'), "$CHAR.", {}, area);
  EXPECT_EQ(r.status, RC_FNC_NOMEMORY);
  EXPECT_EQ(r.len, devhost::ResultArea::kUnsetLen);
  EXPECT_EQ(area.record()->cap, 16);
  // This early return releases nothing, not even in mode "x": the handle stays.
  EXPECT_EQ(host.current_task().live_handles(), 1);
  EXPECT_TRUE(host.current_task().scratch().at_start());
}

TEST_F(HostRecordsTest, ScratchIsGivenBackToTheMark) {
  devhost::ScratchPool& scratch = host.current_task().scratch();
  // Scratch is compared with this mark after each call, so both the fast and the slow path must
  // give back everything they took.
  void* const mark = scratch.mark();
  // A short numeric source is filled to the width in scratch, on the fast path.
  EXPECT_EQ(readn("42", "F10.").value, 42.0);
  EXPECT_TRUE(scratch.at_mark(mark));
  EXPECT_EQ(scratch.alloc_calls(), 0);
  EXPECT_EQ(scratch.release_calls(), 0);
  // An output longer than maxlen and than a scratch block takes the slow paths.
  devhost::ResultArea area(devhost::Pooled{.maxlen = 100});
  const TextResult r = run_text(false, "abc", "$CHAR70000.", {}, area);
  // maxlen 100 cuts the 70000-wide result to abc and 97 blanks. The one block taken is released
  // back to the mark, while the pool still counts one open block.
  EXPECT_EQ(r.text, "abc" + std::string(97, ' '));
  EXPECT_EQ(scratch.alloc_calls(), 1);
  EXPECT_EQ(scratch.release_calls(), 1);
  EXPECT_EQ(scratch.open_blocks(), 1);
  EXPECT_TRUE(scratch.at_mark(mark));
}

TEST_F(HostRecordsTest, ServiceStubsClearTheirVectorByte) {
  EXPECT_EQ(fmtc("a", "$HEX2.").status, 0);
  EXPECT_EQ(host.tssvec(39), 0);                     // format services
  EXPECT_EQ(host.tssvec(0), 0);                      // wzrlchr (decimals after the point)
  EXPECT_EQ(host.tssvec(4), devhost::kTssvecUnset);  // no character-set service was needed
}

TEST_F(HostRecordsTest, CaseTranslationTakesTheRoutinePathWhenTheLocaleAsks) {
  for (bool routines : {false, true}) {
    SCOPED_TRACE(routines ? "routine path" : "table path");
    // The locale flag decides whether the lowercase name goes through the wzstrup service. On the
    // table path that service is never called, and both paths give the same hex.
    host.set_use_routines(routines);
    devhost::ServiceLog log(host);
    log.record<devhost::svc::Wzstrup>();
    const TextResult r = fmtc("AB", "$hex4.-r");
    EXPECT_EQ(r.text, "4142");
    EXPECT_EQ(log.count("wzstrup"), routines ? 1u : 0u);
    // The service receives the name as written, still lowercase, up to its period and then a
    // blank.
    if (routines) EXPECT_EQ(log.calls()[0].text.substr(0, 7), "$hex4. ");
  }
}

// A call runs in whichever task is current when it enters the module, not when it was built. The
// mode-'k' call made under the host's own task leaves its one handle with the other task.
TEST_F(HostRecordsTest, CallsRunInTheCurrentTask) {
  devhost::Task other;
  host.set_current_task(other);
  const TextResult r = fmtc("AB", "$HEX4.");
  EXPECT_EQ(r.text, "4142");
  host.set_current_task(host.own_task());
  devhost::Call call;
  call.text_value("AB").name("$HEX4.").mode('k');
  devhost::ResultArea area(devhost::Pooled{});
  host.set_current_task(other);
  EXPECT_EQ(module.format_text(call.get(), area.record()), 0);
  EXPECT_EQ(other.live_handles(), 1);
  EXPECT_EQ(host.own_task().live_handles(), 0);
  // The host's own task is restored so that it is current again for later code.
  host.set_current_task(host.own_task());
}

}  // namespace
}  // namespace e2e
