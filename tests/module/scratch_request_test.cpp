// How much scratch each routine takes for what it stages: seen from inside the
// conversion service, the staged bytes start where the current block's next
// stood and next has moved past them by the request rounded up to 8 bytes,
// in every arena; afterwards the arena is back at its mark.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

enum class Routine { kPutText, kPutNumber, kReadText, kReadNumber };

struct StagedCase {
  const char* label;
  Routine routine;
  int width;
  int64_t maxlen;
  int64_t want_request;  // bytes asked of scratch
};

// The scratch block as the service saw it.
struct Seen {
  const void* staged = nullptr;  // XFREQ.out, or XFREQ.in for a numeric read
  const unsigned char* next = nullptr;
  int64_t left = 0;
  const unsigned char* end = nullptr;
  const void* last = nullptr;
  int calls = 0;
};

class ScratchRequestTest : public ModuleTest {
 protected:
  // Conversion doubles that note the block and write the pattern the
  // fixture's doubles write.
  void watch_conversions() {
    const auto note = [this](const void* staged) {
      const SCRPOOL* rec = arena().record();
      seen.staged = staged;
      seen.next = rec->blk != nullptr ? rec->blk->next : nullptr;
      seen.left = rec->blk != nullptr ? rec->blk->left : 0;
      seen.end = rec->blk != nullptr ? devhost::ScratchPool::end_of(rec->blk) : nullptr;
      seen.last = rec->last;
      ++seen.calls;
    };
    const auto write = [](XFREQ* req) {
      const std::string bytes = pattern(req->outlen);
      if (!bytes.empty()) memcpy(req->out, bytes.data(), bytes.size());
    };
    log.record<devhost::svc::Xfxbpc>([=](XFREQ* req, void*) {
      note(req->out);
      write(req);
      return 0;
    });
    log.record<devhost::svc::Xfxbpn>([=](XFREQ* req, void*) {
      note(req->out);
      write(req);
      return 0;
    });
    log.record<devhost::svc::Xfxbic>([=](XFREQ* req, void*) {
      note(req->out);
      write(req);
      req->outused = req->outlen;
      return 0;
    });
    log.record<devhost::svc::Xfxbin>([=](XFREQ* req, void*) {
      note(req->in);
      *static_cast<double*>(req->out) = 1.0;
      return 0;
    });
  }

  int run(const StagedCase& c, ResultArea& area) {
    Call call;
    double number = 0;
    switch (c.routine) {
      case Routine::kPutText:
        return put(call.text_value("abc").name("$char").width(c.width), area);
      case Routine::kPutNumber:
        return put(call.number_value(2.5).name("f").width(c.width), area);
      case Routine::kReadText:
        return inpc(call.text_value("a1b2").name("$hex"), area);
      case Routine::kReadNumber:
        return inpn(call.text_value("42").name("f").width(c.width), &number);
    }
    return -1;
  }

  Seen seen;
};

TEST_F(ScratchRequestTest, StagingMovesNextByTheRequestRoundedUpTo8) {
  const std::vector<StagedCase> cases = {
      {"text format, 1 byte", Routine::kPutText, 1, 0, 1},
      {"text format, 7 bytes", Routine::kPutText, 7, 0, 7},
      {"text format, 8 bytes", Routine::kPutText, 8, 0, 8},
      {"text format, 9 bytes", Routine::kPutText, 9, 0, 9},
      {"text format, 65 bytes over 64 accepted", Routine::kPutText, 65, 64, 65},
      {"text format, 1000 bytes", Routine::kPutText, 1000, 3, 1000},
      {"numeric format, 12 bytes", Routine::kPutNumber, 12, 5, 12},
      {"text informat, maxlen 0", Routine::kReadText, 0, 0, 1},
      {"numeric informat, width 9", Routine::kReadNumber, 9, 100, 9},
      {"numeric informat, width 16", Routine::kReadNumber, 16, 100, 16},
      {"numeric informat, width 17", Routine::kReadNumber, 17, 100, 17},
  };
  watch_conversions();
  for (const Arena a : {Arena::kNoBlock, Arena::kFullBlock, Arena::kRoomy}) {
    for (const StagedCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.label << ", " << arena_name(a));
      use_arena(a);
      log.clear();
      seen = Seen{};
      ResultArea area(Pooled{.maxlen = c.maxlen, .cap = 0});
      const void* mark = arena().mark();

      ASSERT_EQ(run(c, area), 0);

      ASSERT_EQ(seen.calls, 1);
      ASSERT_NE(seen.next, nullptr) << "the staged bytes lie in the current block";
      const auto* staged = static_cast<const unsigned char*>(seen.staged);
      EXPECT_EQ(seen.next - staged, (c.want_request + 7) / 8 * 8);
      EXPECT_EQ(seen.left, seen.end - seen.next);
      if (a == Arena::kRoomy) {
        EXPECT_EQ(staged, mark) << "taken from the block at the mark";
        EXPECT_EQ(seen.last, staged);
      }
      expect_released_once();
    }
  }
}

}  // namespace
}  // namespace modtest
