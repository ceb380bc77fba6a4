// Name services: splitting a width off a name, reading a number, resolving
// names and counting handles.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "devhost/engine/catalog.h"
#include "devhost/engine/engine.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {
namespace {

using devhost::engine::live_handles;
using devhost::engine::svc_wzrlchr;
using devhost::engine::svc_xfrdel;
using devhost::engine::svc_xfrname;
using devhost::engine::svc_xfxbin;
using devhost::engine::svc_xfxbpc;
using devhost::engine::svc_znamsuf;

// One name and what splitting it should give; a width of -7 is the sentinel the loop puts in
// first, so -7 here means the width was left untouched.
struct SuffixCase {
  std::string name;
  bool split;  // a width is split off
  std::string base;
  int width;
};

TEST(Znamsuf, SplitsTrailingDigitsOffAsTheWidth) {
  const std::string long_name = "$ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH12";
  // A width past INT_MAX, or digits beyond any integer, leaves the name whole. The long name keeps
  // only its first 32 bytes as the base but still gives up its width of 12.
  const SuffixCase cases[] = {
      {"$HEX8", true, "$HEX", 8},
      {"ABC12", true, "ABC", 12},
      {"$8", true, "$", 8},
      {"12", true, "", 12},
      {"F", false, "F", -7},
      {"$BASE64X", false, "$BASE64X", -7},
      {"$CHAR007", true, "$CHAR", 7},
      {"E2147483647", true, "E", 2147483647},
      {"E2147483648", false, "E2147483648", -7},  // no such width: the name stays whole
      {"F99999999999999999999", false, "F99999999999999999999", -7},
      {"", false, "", -7},
      {long_name, true, long_name.substr(0, 32), 12},
  };
  for (const SuffixCase& c : cases) {
    // The base is written at base + 1 with room for 32 bytes, so the '#' bytes at 0 and 33 catch
    // any write before or past that room.
    char base[34];
    memset(base, '#', sizeof base);
    int width = -7;
    const int rc =
        svc_znamsuf(3, c.name.data(), static_cast<int>(c.name.size()), base + 1, 32, &width);
    // The base comes back blank-padded to the full 32 bytes, so the expected text is padded the
    // same way before the compare.
    std::string expected_base = c.base;
    expected_base.resize(32, ' ');
    // Only the sign of rc is checked: above 0 means a width was split off.
    EXPECT_EQ(rc > 0, c.split) << c.name;
    EXPECT_EQ(std::string(base + 1, 32), expected_base) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(base[0], '#');
    EXPECT_EQ(base[33], '#') << c.name << ": wrote beyond the base-name buffer";
  }
}

TEST(Znamsuf, ReadsOnlyTheGivenLength) {
  // The text ends against an unreadable page, but the length passed stops at "$HEX1". A width of 1
  // shows the last byte, '2', was never taken as a digit.
  const FlushInput name("$HEX12");
  char base[32];
  int width = 0;
  EXPECT_GT(svc_znamsuf(3, name.data(), 5, base, 32, &width), 0);
  EXPECT_EQ(width, 1);
  EXPECT_EQ(std::string(base, 5), "$HEX ");
}

// Here count is the number of digits read; the blanks and the sign are not counted ("+007" gives
// 3). A value of -99 is the sentinel for untouched.
struct NumberCase {
  std::string text;
  int rc;  // 0 when a number is read
  int count;
  int64_t value;
};

// Overflow does not fail the read: the value is clamped to INT_MAX or INT_MIN and rc stays 0. A
// lone sign, or a sign with a blank after it, reads nothing.
TEST(Wzrlchr, ReadsASignedDecimalAfterBlanks) {
  const NumberCase cases[] = {
      {"3", 0, 1, 3},
      {"  42abc", 0, 2, 42},
      {"-5 ", 0, 1, -5},
      {"+007", 0, 3, 7},
      {"", 1, 0, -99},
      {"   ", 1, 0, -99},
      {std::string(40, ' '), 1, 0, -99},
      {std::string(17, ' ') + "12 ", 0, 2, 12},
      {"-", 1, 0, -99},
      {"x1", 1, 0, -99},
      {"- 1", 1, 0, -99},
      {"2147483647", 0, 10, 2147483647},
      {"2147483648", 0, 10, INT_MAX},  // clamped, so that it fails any range test
      {"-2147483648", 0, 10, INT_MIN},
      {"-99999999999999999999999", 0, 23, INT_MIN},
  };
  for (const NumberCase& c : cases) {
    // Each text ends flush against an unreadable page, so a scan past its length faults instead of
    // passing quietly.
    const FlushInput text(c.text);
    int count = -1;
    int64_t value = -99;
    const int rc = svc_wzrlchr(text.data(), text.size(), 0, &count, &value);
    EXPECT_EQ(rc == 0, c.rc == 0) << "'" << c.text << "'";
    EXPECT_EQ(count, c.count) << "'" << c.text << "'";
    // Only the low 32 bits are compared, so the clamped values match INT_MAX and INT_MIN.
    EXPECT_EQ(static_cast<int32_t>(value), c.value) << "'" << c.text << "'";
  }
}

TEST(Wzrlchr, StopsAtTheGivenLengthAndAcceptsNullResults) {
  int count = 0;
  int64_t value = 0;
  // With length 2, "123" reads as 12 with two digits; the third byte is ignored.
  EXPECT_EQ(svc_wzrlchr("123", 2, 0, &count, &value), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(value, 12);
  // Null count and value pointers are accepted, and the read still succeeds.
  EXPECT_EQ(svc_wzrlchr("123", 3, 0, nullptr, nullptr), 0);
}

class Resolve : public EngineTest {};

TEST_F(Resolve, KnowsEachCatalogNameForItsKindOnly) {
  struct Known {
    std::string name;
    bool format;
    bool informat;
  };
  // Lookup is on the exact bytes: case matters, a trailing blank is refused, and "" and "$" are
  // short forms. Some entries exist for only one kind, for example $UPCASE only as a format and
  // $PHEX only as an informat.
  const Known names[] = {
      {"$F", true, true},       {"$CHAR", true, true},   {"$HEX", true, true},
      {"$OCTAL", true, true},   {"$BINARY", true, true}, {"$BASE64X", true, true},
      {"$UPCASE", true, false}, {"$PHEX", false, true},  {"$CB", false, true},
      {"F", true, true},        {"E", true, true},       {"Z", true, false},
      {"HEX", true, true},      {"", true, true},        {"$", true, true},
      {"$HEX ", false, false},  {"HEXA", false, false},  {"$hex", false, false},
      {"f", false, false},      {"$$", false, false},    {"G", false, false},
  };
  for (const Known& k : names) {
    for (const char kind : {'F', 'I'}) {
      XFINFO info{};
      void* handle = nullptr;
      const int rc = svc_xfrname(ctx_.get(), k.name.data(), static_cast<int>(k.name.size()), kind,
                                 &info, &handle);
      // A name must resolve exactly when the table marks it for this kind.
      const bool known = kind == 'F' ? k.format : k.informat;
      EXPECT_EQ(rc == 0, known) << kind << " '" << k.name << "'";
      if (rc != 0) continue;
      EXPECT_NE(handle, nullptr);
      // No conversion takes width 0; a name without width or decimals must
      // resolve to usable defaults.
      EXPECT_GE(info.minw, 1) << k.name;
      EXPECT_LE(info.minw, info.defw) << k.name;
      EXPECT_LE(info.defw, info.maxw) << k.name;
      EXPECT_LE(info.mind, info.defd) << k.name;
      EXPECT_LE(info.defd, info.maxd) << k.name;
    }
  }
  // An unknown kind is refused with kXfBadRequest even though info and handle are null.
  EXPECT_EQ(svc_xfrname(ctx_.get(), "F", 1, 'X', nullptr, nullptr), devhost::engine::kXfBadRequest);
}

TEST_F(Resolve, ShortFormsShareTheHandleOfTheirFullName) {
  EXPECT_EQ(resolve("", 'F'), resolve("F", 'F'));
  EXPECT_EQ(resolve("$", 'I'), resolve("$F", 'I'));
  // The same name gives a different handle for each kind, and a different name gives a different
  // handle even for the same kind.
  EXPECT_NE(resolve("$F", 'I'), resolve("$F", 'F'));
  EXPECT_NE(resolve("$F", 'F'), resolve("$CHAR", 'F'));
}

// A context remembers the entry it found last; names, kinds and contexts that
// alternate must each still get the slot a search would give.
TEST_F(Resolve, AlternatingNamesKindsAndContextsGetTheirOwnSlots) {
  // A second context, so the entry one context remembers can be checked not to leak into the
  // other.
  const ContextPtr other = devhost::engine::make_context();
  struct Step {
    std::string name;
    char kind;
    void* mine;
    void* theirs;
  };
  std::vector<Step> steps;
  for (const auto& entry : devhost::engine::catalog()) {
    steps.push_back({std::string(entry.name), entry.kind, nullptr, nullptr});
  }
  // Besides every catalog entry, the two short forms are resolved; they share their full names'
  // handles.
  steps.push_back({"", 'F', nullptr, nullptr});
  steps.push_back({"$", 'I', nullptr, nullptr});
  XFINFO info{};
  // The first pass records the handle each context gives; the second pass must get the very same
  // handles back.
  for (const bool first_pass : {true, false}) {
    for (Step& s : steps) {
      // The resolves go own, other, own, so the entry remembered last keeps switching between the
      // contexts.
      for (const bool own : {true, false, true}) {
        void* handle = nullptr;
        void* ctx = own ? ctx_.get() : other.get();
        ASSERT_EQ(svc_xfrname(ctx, s.name.data(), static_cast<int>(s.name.size()), s.kind, &info,
                              &handle),
                  0)
            << s.kind << " '" << s.name << "'";
        void*& expected = own ? s.mine : s.theirs;
        if (first_pass && expected == nullptr) expected = handle;
        EXPECT_EQ(handle, expected) << s.kind << " '" << s.name << "'";
      }
      // Each context hands out its own handle for the same name and kind.
      EXPECT_NE(s.mine, s.theirs) << s.kind << " '" << s.name << "'";
    }
  }
  // Four resolves in this context and two in the other for each step.
  EXPECT_EQ(live_handles(*ctx_), static_cast<int>(4 * steps.size()));
  // Per step, the other context resolves once in each of the two passes.
  EXPECT_EQ(live_handles(*other), static_cast<int>(2 * steps.size()));
  // The same name as the one remembered, of the other kind or one byte longer.
  void* handle = nullptr;
  // With $PHEX remembered as an informat, the same bytes as a format, one byte longer or one byte
  // shorter must each be refused. Matching on the remembered entry alone would wrongly accept
  // them.
  ASSERT_EQ(svc_xfrname(ctx_.get(), "$PHEX", 5, 'I', &info, &handle), 0);
  EXPECT_NE(svc_xfrname(ctx_.get(), "$PHEX", 5, 'F', &info, &handle), 0);
  EXPECT_NE(svc_xfrname(ctx_.get(), "$PHEXX", 6, 'I', &info, &handle), 0);
  EXPECT_NE(svc_xfrname(ctx_.get(), "$PHE", 4, 'I', &info, &handle), 0);
}

TEST_F(Resolve, ReportsTheAttributesOfTheEntry) {
  XFINFO f{};
  resolve("F", 'F', &f);
  EXPECT_EQ(f.minw, 1);
  EXPECT_EQ(f.maxw, 32);
  EXPECT_EQ(f.defw, 12);
  EXPECT_EQ(f.maxd, 31);
  XFINFO hex{};
  resolve("$HEX", 'I', &hex);
  // The $HEX informat allows widths up to 32767 and no decimals.
  EXPECT_EQ(hex.maxw, 32767);
  EXPECT_EQ(hex.maxd, 0);
}

TEST_F(Resolve, CountsHandlesUntilEachIsReleased) {
  void* f1 = resolve("F", 'F');
  void* f2 = resolve("F", 'F');
  void* hex = resolve("$HEX", 'I');
  // Every resolve counts, including the second resolve of the same name; f1 and f2 are released
  // separately.
  EXPECT_EQ(live_handles(*ctx_), 3);
  EXPECT_EQ(svc_xfrdel(ctx_.get(), f1), 0);
  EXPECT_EQ(svc_xfrdel(ctx_.get(), hex), 0);
  EXPECT_EQ(live_handles(*ctx_), 1);
  EXPECT_EQ(svc_xfrdel(ctx_.get(), f2), 0);
  EXPECT_EQ(live_handles(*ctx_), 0);
  // A count never goes below zero, and foreign addresses are refused.
  EXPECT_NE(svc_xfrdel(ctx_.get(), f2), 0);
  EXPECT_NE(svc_xfrdel(ctx_.get(), nullptr), 0);
  int local = 0;
  EXPECT_NE(svc_xfrdel(ctx_.get(), &local), 0);
  // An address one byte inside a real handle is refused like any other foreign pointer.
  EXPECT_NE(svc_xfrdel(ctx_.get(), static_cast<char*>(f1) + 1), 0);
  const ContextPtr other = devhost::engine::make_context();
  void* theirs = nullptr;
  XFINFO info{};
  ASSERT_EQ(svc_xfrname(other.get(), "F", 1, 'F', &info, &theirs), 0);
  // A handle from the other context is refused here, and its own context's count stays at 1.
  EXPECT_NE(svc_xfrdel(ctx_.get(), theirs), 0);
  EXPECT_EQ(live_handles(*other), 1);
  EXPECT_EQ(live_handles(*ctx_), 0);
}

TEST_F(Resolve, UnknownNamesLeaveNoHandle) {
  void* handle = nullptr;
  XFINFO info{};
  EXPECT_NE(svc_xfrname(ctx_.get(), "NOPE", 4, 'F', &info, &handle), 0);
  // A null context is refused, and on both failures the handle stays null.
  EXPECT_NE(svc_xfrname(nullptr, "F", 1, 'F', &info, &handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(live_handles(*ctx_), 0);
}

TEST_F(Resolve, ServicesRefuseAHandleOfTheWrongKindOrReleased) {
  char out[4] = {'x', 'x', 'x', 'x'};
  XFREQ req{};
  req.in = "ab";
  req.inlen = 2;
  req.out = out;
  req.outlen = 4;
  // A numeric format handle is refused by the character format service, and the output is blanked,
  // not left as 'x'.
  EXPECT_NE(svc_xfxbpc(&req, resolve("F", 'F')), 0);
  EXPECT_EQ(std::string(out, 4), "    ");
  EXPECT_NE(svc_xfxbpc(&req, resolve("$HEX", 'I')), 0);
  EXPECT_NE(svc_xfxbpc(&req, nullptr), 0);

  // A handle resolved twice serves until it is released twice.
  req.w = 4;
  req.ctl = kXfCtlFormat;
  void* hex = resolve("$HEX", 'F');
  // Resolving $HEX again returns the same handle and raises its count to two.
  ASSERT_EQ(resolve("$HEX", 'F'), hex);
  ASSERT_EQ(svc_xfrdel(ctx_.get(), hex), 0);
  // After one release the handle still serves: "ab" at width 4 becomes the hex digits of its two
  // bytes.
  EXPECT_EQ(svc_xfxbpc(&req, hex), 0);
  EXPECT_EQ(std::string(out, 4), "6162");
  ASSERT_EQ(svc_xfrdel(ctx_.get(), hex), 0);
  // The second release ends the handle: the service returns kXfBadHandle and blanks the output.
  EXPECT_EQ(svc_xfxbpc(&req, hex), devhost::engine::kXfBadHandle);
  EXPECT_EQ(std::string(out, 4), "    ");

  double value = 0;
  req.out = &value;
  req.outlen = 8;
  // A format handle is also refused by the numeric informat service.
  EXPECT_NE(svc_xfxbin(&req, resolve("F", 'F')), 0);
}

}  // namespace
}  // namespace engine_test
