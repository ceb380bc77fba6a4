// Text primitives on chosen cases and edge lengths, with texts placed against
// inaccessible pages so that any read outside the text crashes. Their sweeps
// against the references are in text_sweep_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/exports.h"
#include "tests/module/guarded.h"

namespace {

// Blanks alone strip to 0, one byte before 16 blanks leaves 1, and a negative length comes back as
// given rather than as 0.
TEST(Wzstrip, EdgeLengths) {
  EXPECT_EQ(wzstrip("", 0), 0);
  EXPECT_EQ(wzstrip("abc", -3), -3);
  EXPECT_EQ(wzstrip("abc  ", 5), 3);
  EXPECT_EQ(wzstrip(std::string(40, ' ').c_str(), 40), 0);
  EXPECT_EQ(wzstrip(("x" + std::string(16, ' ')).c_str(), 17), 1);
}

struct JlsCase {
  std::string text;
  char mode;
  std::string want;
  int start;
  int trimmed;
};

// Lower-case modes act as the upper-case ones and 'n' moves nothing; centring puts the smaller
// half of the spare blanks first, so "ab" in 7 bytes leaves 5 spare and starts at 2.
TEST(Wzstjls, ModesTable) {
  const std::vector<JlsCase> cases = {
      {"  ab ", 'C', " ab  ", 1, 2}, {"  ab ", 'L', "ab   ", 0, 2},
      {"  ab ", 'R', "   ab", 3, 2}, {"  ab ", 'n', "  ab ", 2, 2},
      {"  ab ", 'c', " ab  ", 1, 2}, {"  ab ", 'l', "ab   ", 0, 2},
      {"  ab ", 'r', "   ab", 3, 2}, {"ab     ", 'C', "  ab   ", 2, 2},
      {"     ", 'C', "     ", 0, 0}, {"a b", 'R', "a b", 0, 3},
      {"x", 'L', "x", 0, 1},         {" a b   ", 'R', "    a b", 4, 3},
  };
  for (const auto& c : cases) {
    // The text ends against an inaccessible page, so touching any byte past its length crashes the
    // test.
    Guarded g(c.text, Guarded::kFlushEnd);
    // Both results start at -9 so that a result left unstored fails its check.
    int start = -9;
    int trimmed = -9;
    wzstjls(g.data(), static_cast<int>(c.text.size()), c.mode, &trimmed, &start);
    EXPECT_EQ(g.str(), c.want) << '[' << c.text << "] " << c.mode;
    EXPECT_EQ(start, c.start) << '[' << c.text << "] " << c.mode;
    EXPECT_EQ(trimmed, c.trimmed) << '[' << c.text << "] " << c.mode;
  }
}

TEST(Wzstjls, NullResultAddressesStillJustify) {
  char text[] = "ab   ";
  wzstjls(text, 5, 'r', nullptr, nullptr);
  EXPECT_EQ(std::string(text, 5), "   ab");
}

// A length of zero or below still stores zeros in both results and leaves the bytes alone.
TEST(Wzstjls, EmptyAndNegativeLengthsStoreZeros) {
  for (int len : {0, -4}) {
    char text[] = "abc";
    int start = 7;
    int trimmed = 7;
    wzstjls(text, len, 'C', &trimmed, &start);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(trimmed, 0);
    EXPECT_EQ(std::string(text), "abc");
  }
}

TEST(Vzmp, PadsCutsAndFills) {
  struct Case {
    std::string src;
    int dstlen;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"AB", 5, "AB   "}, {"ABCDE", 3, "ABC"}, {"", 4, "    "}, {"AB", 0, ""}, {"AB", 2, "AB"},
  };
  for (const auto& c : cases) {
    // Two guard bytes past the target length catch any write beyond it.
    std::string dst(c.dstlen + 2, '#');
    vzmp(c.src.data(), static_cast<int>(c.src.size()), dst.data(), c.dstlen);
    EXPECT_EQ(dst, c.want + "##") << c.src << " into " << c.dstlen;
  }
  std::string dst = "####";
  // A null source of length 0 fills the target with blanks; each negative length after it writes
  // nothing, so the first three bytes stay blank.
  vzmp(nullptr, 0, dst.data(), 3);
  EXPECT_EQ(dst, "   #");
  vzmp("AB", -1, dst.data(), 2);
  EXPECT_EQ(dst, "   #");
  vzmp("AB", 2, dst.data(), -1);
  EXPECT_EQ(dst, "   #");
}

// Source and target overlap both ways: at shift -3 the six bytes from index 6 land at 3, and the
// last two of the target's 8 bytes, 9 and 10, become blanks.
TEST(Vzmp, OverlapEitherWay) {
  for (int shift : {-3, -1, 1, 3}) {
    std::string buf = "0123456789abcdefghij";
    std::string want = buf;
    const int from = 6;
    const int to = from + shift;
    const std::string moved = buf.substr(from, 6);
    want.replace(to, 6, moved);
    want.replace(to + 6, 2, "  ");
    vzmp(buf.data() + from, 6, buf.data() + to, 8);
    EXPECT_EQ(buf, want) << "shift " << shift;
  }
}

// Empty and negative lengths count as all equal; 0xff matches the byte 0xff while -1 does not.
TEST(Vzatl, AllBytesEqual) {
  EXPECT_EQ(vzatl(' ', "", 0), 1);
  EXPECT_EQ(vzatl(' ', "x", -2), 1);
  EXPECT_EQ(vzatl(' ', "   ", 3), 1);
  EXPECT_EQ(vzatl(' ', "  x", 3), 0);
  EXPECT_EQ(vzatl(-1, "\xff\xff", 2), 0);
  EXPECT_EQ(vzatl(0xff, "\xff\xff", 2), 1);
}

// A null text, a zero length or no match gives -1; otherwise the result is the zero-based index of
// the first match.
TEST(Wzstpos, FirstOccurrence) {
  EXPECT_EQ(wzstpos(nullptr, 5, 'a'), -1);
  EXPECT_EQ(wzstpos("abc", 0, 'a'), -1);
  EXPECT_EQ(wzstpos("a-b-c", 5, '-'), 1);
  EXPECT_EQ(wzstpos("abc", 3, 'z'), -1);
  EXPECT_EQ(wzstpos("ab\xe9", 3, '\xe9'), 2);
}

TEST(Min, SignedComparison) {
  EXPECT_EQ(qvo_min(3, 3), 3);
  EXPECT_EQ(qvo_min(-1, 0), -1);
  EXPECT_EQ(qvo_min(5, -7), -7);
}

}  // namespace
