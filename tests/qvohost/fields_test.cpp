// The field splitter: where fields begin and end, what a CSV field holds,
// when a CSV record goes on past a line end, and how results are written
// back.
#include "devhost/qvohost/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvohost::CsvScan;
using qvohost::FieldSpan;
using qvohost::FieldSplitter;
using qvohost::FieldSyntax;

// size_t(-1) is the largest size_t, so passing it as `most` sets no limit on how many fields are
// split.
constexpr size_t kAll = static_cast<size_t>(-1);

// The raw bytes and the values of the fields, in order.
struct Split {
  // Each field's bytes as they stand in the record, with any quotes and doubled quotes left in.
  std::vector<std::string> raw;
  // What FieldSplitter::value makes of each raw field; for example, `"say ""hi"""` becomes `say
  // "hi"`.
  std::vector<std::string> values;
};

// Splits at most `most` fields, then pairs each span's bytes with its value, so a test can check
// where fields lie and what they hold. It also checks that the count split returns equals the
// number of spans it filled.
Split split(const FieldSplitter& s, std::string_view record, size_t most = kAll) {
  std::vector<FieldSpan> spans;
  const size_t n = s.split(record, most, spans);
  EXPECT_EQ(n, spans.size());
  Split out;
  std::string scratch;
  for (const FieldSpan& f : spans) {
    // A span is a half-open pair of byte offsets into the record, so its length is end - begin.
    const std::string_view raw = record.substr(f.begin, f.end - f.begin);
    out.raw.emplace_back(raw);
    // Each value becomes a std::string at once, so nothing kept in `out` depends on `scratch`
    // being reused by the next call.
    out.values.emplace_back(s.value(raw, scratch));
  }
  return out;
}

using Fields = std::vector<std::string>;

// CSV cases. An empty record still gives one empty field. Blanks around quotes are kept as they
// are. A quote only opens quoting at the start of a field. Bytes after a closing quote are joined
// to the value. An unended quote runs to the end of the record.
TEST(FieldsTest, CsvRecords) {
  const FieldSplitter csv(FieldSyntax::kCsv, ',', '\n');
  const struct {
    const char* name;
    std::string record;
    Fields raw;
    Fields values;
  } cases[] = {
      {"plain", "1,2.5,abc", {"1", "2.5", "abc"}, {"1", "2.5", "abc"}},
      {"quoted delimiter", R"(1,"a, b",3)", {"1", R"("a, b")", "3"}, {"1", "a, b", "3"}},
      {"doubled quotes", R"("say ""hi""",2)", {R"("say ""hi""")", "2"}, {R"(say "hi")", "2"}},
      {"only a doubled quote", R"("""")", {R"("""")"}, {"\""}},
      {"line ends inside quotes",
       "1,\"two\r\nlines\",3",
       {"1", "\"two\r\nlines\"", "3"},
       {"1", "two\r\nlines", "3"}},
      {"empty record", "", {""}, {""}},
      {"empty fields", ",,", {"", "", ""}, {"", "", ""}},
      {"quoted empty", R"("",x)", {R"("")", "x"}, {"", "x"}},
      {"quote inside an unquoted field", R"(a"b,c)", {R"(a"b)", "c"}, {R"(a"b)", "c"}},
      {"bytes after the closing quote", R"("ab"cd,e)", {R"("ab"cd)", "e"}, {"abcd", "e"}},
      {"blanks stay", R"( "a" , b )", {R"( "a" )", " b "}, {R"( "a" )", " b "}},
      {"unended quote", R"(1,"ab,c)", {"1", R"("ab,c)"}, {"1", "ab,c"}},
  };
  for (const auto& c : cases) {
    // Names the failing case, since every case runs in one loop.
    SCOPED_TRACE(c.name);
    const Split s = split(csv, c.record);
    EXPECT_EQ(s.raw, c.raw);
    EXPECT_EQ(s.values, c.values);
  }
  // Another delimiter, and a comma that is then a byte like any other.
  const Split semi = split(FieldSplitter(FieldSyntax::kCsv, ';', '\n'), R"(1,5;"a;b";c)");
  EXPECT_EQ(semi.values, (Fields{"1,5", "a;b", "c"}));
}

// Delimited syntax gives quotes no meaning, so `"a,b"` splits into `"a` and `b"`, and a trailing
// delimiter adds an empty last field. Blank syntax splits on runs of spaces and tabs and ignores
// the ',' it is given. A blank or empty record gives it no fields at all, while the other syntaxes
// give one empty field.
TEST(FieldsTest, DelimitedAndBlankRecords) {
  const FieldSplitter comma(FieldSyntax::kDelimited, ',', '\n');
  EXPECT_EQ(split(comma, R"(1,"a,b",)").raw, (Fields{"1", "\"a", "b\"", ""}));
  EXPECT_EQ(split(comma, "").raw, (Fields{""}));
  const FieldSplitter tab(FieldSyntax::kDelimited, '\t', '\n');
  EXPECT_EQ(split(tab, "a b\t\tc").raw, (Fields{"a b", "", "c"}));
  const FieldSplitter blanks(FieldSyntax::kBlanks, ',', '\n');
  EXPECT_EQ(split(blanks, "  1 \t 2.5  x ").raw, (Fields{"1", "2.5", "x"}));
  EXPECT_EQ(split(blanks, " \t ").raw, (Fields{}));
  EXPECT_EQ(split(blanks, "").raw, (Fields{}));
}

// Splitting stops at the last field asked for: the rest is not looked at.
TEST(FieldsTest, SplitsNoFurtherThanAsked) {
  const struct {
    FieldSyntax syntax;
    Fields raw;
  } cases[] = {
      {FieldSyntax::kCsv, {"a", "\"b,c\""}},
      {FieldSyntax::kDelimited, {"a", "\"b"}},
      {FieldSyntax::kBlanks, {"a,\"b,c\",d,e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.syntax));
    const FieldSplitter s(c.syntax, ',', '\n');
    // With most = 2 on `a,"b,c",d,e`: CSV keeps the quoted comma inside the second field,
    // delimited ends the second field at the comma after `"b`, and blanks finds no blank, so the
    // whole record is its single field.
    EXPECT_EQ(split(s, "a,\"b,c\",d,e", 2).raw, c.raw);
  }
  // The vector starts with a stale span, and a split asked for zero fields must still empty it and
  // return 0.
  std::vector<FieldSpan> spans{{9, 9}};
  EXPECT_EQ(FieldSplitter(FieldSyntax::kCsv, ',', '\n').split("a,b", 0, spans), 0u);
  EXPECT_TRUE(spans.empty());
}

// A record goes on past a line end when the line ends inside quotes; the
// scan goes on from where it stopped as lines are added.
TEST(FieldsTest, CsvRecordsThatSpanLines) {
  const FieldSplitter csv(FieldSyntax::kCsv, ',', '\n');
  // A doubled quote inside quotes is an escaped quote, so `1,"a""` is still open. A quote in the
  // middle of an unquoted field opens nothing. A CR after the closing quote leaves the record
  // closed.
  const struct {
    const char* name;
    std::string line;
    bool open;
  } cases[] = {
      {"no quote", "1,2,3", false},
      {"closed", R"(1,"a,b",3)", false},
      {"open", R"(1,"a)", true},
      {"open after a doubled quote", R"(1,"a"")", true},
      {"closing quote ends the line", R"(1,"a")", false},
      {"closing quote before a CR", "1,\"a\"\r", false},
      {"open with a CR", "1,\"a\r", true},
      {"quote inside an unquoted field", R"(1,a"b)", false},
      {"quote at the start", R"("x)", true},
      {"only quotes", R"("""")", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scan for each case, because a CsvScan carries its progress from one call to the
    // next.
    CsvScan scan;
    EXPECT_EQ(csv.ends_quoted(c.line, scan), c.open);
  }

  // Three lines make one record; each call reads only what was added.
  std::string record = "1,\"first";
  // One scan is kept across the growing record, so each call resumes where the previous one
  // stopped.
  CsvScan scan;
  EXPECT_TRUE(csv.ends_quoted(record, scan));
  record += "\nsecond \"\"quoted\"\"";
  EXPECT_TRUE(csv.ends_quoted(record, scan));
  record += "\r\nthird\",4";
  EXPECT_FALSE(csv.ends_quoted(record, scan));
  // Once the record closes, splitting the joined text gives three fields. The line ends inside
  // quotes become part of the second value and its doubled quotes collapse to one.
  EXPECT_EQ(split(csv, record).values, (Fields{"1", "first\nsecond \"quoted\"\r\nthird", "4"}));

  // Another delimiter opens quotes after it, a comma does not.
  const FieldSplitter semi(FieldSyntax::kCsv, ';', '\n');
  CsvScan semi_scan;
  EXPECT_FALSE(semi.ends_quoted(R"(a,"b)", semi_scan));
  // Resets the scan so the first line's state does not carry into the unrelated second line.
  semi_scan = {};
  EXPECT_TRUE(semi.ends_quoted(R"(a;"b)", semi_scan));
}

// append quotes a CSV result that holds the delimiter, a quote, a newline, a CR or the record-end
// byte. The other syntaxes cannot quote, so they refuse such results instead. With NUL as the end
// byte, a newline is allowed in delimited output but a NUL is not. Blank syntax keeps outer
// padding but refuses inner blanks and empty or blank-only results.
TEST(FieldsTest, ResultsWrittenBack) {
  const struct {
    const char* name;
    FieldSyntax syntax;
    char end;
    std::string result;
    std::string written;  // empty: refused
    std::string why;      // a part of the reason
  } cases[] = {
      {"csv plain", FieldSyntax::kCsv, '\n', "   3.14", "   3.14", ""},
      {"csv delimiter", FieldSyntax::kCsv, '\n', "1,5", "\"1,5\"", ""},
      {"csv quote", FieldSyntax::kCsv, '\n', R"(a"b)", R"("a""b")", ""},
      {"csv newline", FieldSyntax::kCsv, '\n', "a\nb", "\"a\nb\"", ""},
      {"csv CR", FieldSyntax::kCsv, '\n', "a\rb", "\"a\rb\"", ""},
      {"csv NUL under -z", FieldSyntax::kCsv, '\0', std::string("a\0b", 3),
       std::string("\"a\0b\"", 5), ""},
      {"csv empty", FieldSyntax::kCsv, '\n', "", "", ""},
      {"delimited plain", FieldSyntax::kDelimited, '\n', "a\"b", "a\"b", ""},
      {"delimited delimiter", FieldSyntax::kDelimited, '\n', "1,5", "",
       "it holds the delimiter ',' (byte 2 of 3), which would split the field; --csv"},
      {"delimited newline", FieldSyntax::kDelimited, '\n', "a\n", "",
       "it holds a newline (byte 2 of 2), which would end the record"},
      {"delimited CR", FieldSyntax::kDelimited, '\n', "\ra", "", "it holds a CR (byte 1 of 2)"},
      {"delimited newline under -z", FieldSyntax::kDelimited, '\0', "a\nb", "a\nb", ""},
      {"delimited NUL under -z", FieldSyntax::kDelimited, '\0', std::string("a\0", 2), "",
       "it holds a NUL (byte 2 of 2)"},
      {"blanks padded", FieldSyntax::kBlanks, '\n', "  3.14 ", "  3.14 ", ""},
      {"blanks inside", FieldSyntax::kBlanks, '\n', " a b", "",
       "it holds a blank (byte 3 of 4), which would split the field"},
      {"blank only", FieldSyntax::kBlanks, '\n', "   ", "", "it is blank"},
      {"blanks empty", FieldSyntax::kBlanks, '\n', "", "", "it is blank"},
      {"blanks comma", FieldSyntax::kBlanks, '\n', "1,5", "1,5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldSplitter s(c.syntax, ',', c.end);
    // `out` starts as "x" to show that append adds at the end, and that a refusal leaves it
    // unchanged.
    std::string out = "x";
    const std::string why = s.append(out, c.result);
    if (c.why.empty()) {
      EXPECT_EQ(why, "");
      EXPECT_EQ(out, "x" + c.written);
    } else {
      // Only a fragment of the reason is matched, so the rest of the wording can change.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_EQ(out, "x");
    }
  }
  // A quoted result reads back as itself.
  const FieldSplitter csv(FieldSyntax::kCsv, ',', '\n');
  std::string out;
  (void)csv.append(out, "say \"hi\", \r\nbye");
  std::string scratch;
  // Reading the quoted field back gives the original text, including its quotes, comma and CR LF.
  EXPECT_EQ(csv.value(out, scratch), "say \"hi\", \r\nbye");
}

}  // namespace
