// Fields converted in place through the built module: records streamed in
// process, and qvohost run as a command for its options.
#include "devhost/qvohost/field_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/qvohost/command.h"
#include "tests/support/run_command.h"
#include "tests/support/stream_capture.h"

namespace {

using qvohost::Command;
using qvohost::FieldList;
using qvohost::FieldSettings;
using qvohost::FieldSyntax;

using testsupport::Streamed;

// Builds Options from the command and format and a Runner that loads the built module, then runs
// stream_fields in process. Input arrives as a descriptor, while output and error are captured
// FILE streams. The runner is captured by reference and outlives the call, because capture_stream
// runs the lambda before returning.
Streamed stream(Command command, const char* format, const std::string& input,
                const FieldSettings& settings) {
  qvohost::Options options;
  options.command = command;
  options.format = format;
  qvohost::Runner runner(options, QVO_MODULE_PATH);
  return testsupport::capture_stream(input, [&](int in, std::FILE* out, std::FILE* err) {
    return qvohost::stream_fields(runner, settings, in, out, err);
  });
}

// CSV syntax with the given field list, field 2 unless told otherwise; every other setting keeps
// its default.
FieldSettings csv(const char* fields = "2") {
  return {.syntax = FieldSyntax::kCsv, .fields = FieldList::parse(fields)};
}

// One table of CSV records through fmtn F8.2 on field 2: each record's
// output and what standard error says of it.
TEST(FieldStreamTest, CsvRecords) {
  const struct {
    const char* name;
    std::string in;
    std::string out;
    std::string err;  // empty: nothing said
  } cases[] = {
      {"plain", "1,3.14159,x\n", "1,    3.14,x\n", ""},
      {"quoted number", "1,\"2.5\",x\n", "1,    2.50,x\n", ""},
      {"quoted fields around it", "\"a,b\",7,\"say \"\"hi\"\"\"\n",
       "\"a,b\",    7.00,\"say \"\"hi\"\"\"\n", ""},
      {"line breaks inside quotes", "\"two\nlines\",1,\"and\r\nmore\"\r\n3,4\n",
       "\"two\nlines\",    1.00,\"and\r\nmore\"\r\n3,    4.00\n", ""},
      {"CRLF kept", "1,2\r\n3,4\r\n", "1,    2.00\r\n3,    4.00\r\n", ""},
      {"no newline at the end", "1,2", "1,    2.00\n", ""},
      {"empty field is missing", "1,,3\n1,\"\",3\n", "1,       .,3\n1,       .,3\n", ""},
      {"point is missing", "1,.,3\n", "1,       .,3\n", ""},
      {"empty line", "\n", "\n",
       "qvohost: line 1: it has 1 field, and --field names field 2: passed on unchanged\n"
       "qvohost: 1 of 1 lines not converted\n"},
      {"short line", "1\n5,6\n", "1\n5,    6.00\n",
       "qvohost: line 1: it has 1 field, and --field names field 2: passed on unchanged\n"
       "qvohost: 1 of 2 lines not converted\n"},
      {"bad value passes unchanged", "1,\"a,b\",3\n", "1,\"a,b\",3\n",
       "qvohost: line 1: field 2: invalid number value 'a,b': not a number: passed on "
       "unchanged\nqvohost: 1 of 1 values failed\n"},
      {"line numbers count the lines of a record", "\"a\nb\nc\",1\nx,y\n",
       "\"a\nb\nc\",    1.00\nx,y\n",
       "qvohost: line 4: field 2: invalid number value 'y': not a number: passed on "
       "unchanged\nqvohost: 1 of 2 values failed\n"},
      {"input ends inside quotes", "1,2\n3,\"4\n5\n", "1,    2.00\n3,\"4\n5\n",
       "qvohost: line 2: the input ends inside a quoted field: passed on unchanged\n"
       "qvohost: 1 of 2 lines not converted\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // fmtn with F8.2 right-aligns each result in 8 bytes, so "3.14159" becomes "    3.14". An
    // empty or "." field is a missing value and becomes "       .".
    const Streamed r = stream(Command::kFormatNumber, "F8.2", c.in, csv());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Here anything said on standard error goes with exit status 1; a run that said nothing exits
    // 0.
    EXPECT_EQ(r.exit_code, c.err.empty() ? 0 : 1);
  }
}

// Results that hold the delimiter, a quote or a line end are quoted in CSV;
// a delimited field cannot hold them and passes on unchanged.
TEST(FieldStreamTest, ResultsThatNeedQuoting) {
  // Field 2 is read with $HEX. As the expected output shows, the four records give a comma, a
  // double quote, CR LF and 'A'.
  const std::string in = "a,2C,b\nc,22,d\nd,0D0A,e\nf,41,g\n";
  const Streamed quoted = stream(Command::kReadText, "$HEX", in, csv());
  // In CSV the first three results are quoted, with the quote doubled inside; 'A' needs no quotes.
  EXPECT_EQ(quoted.out, "a,\",\",b\nc,\"\"\"\",d\nd,\"\r\n\",e\nf,A,g\n");
  EXPECT_EQ(quoted.err, "");
  EXPECT_EQ(quoted.exit_code, 0);

  // The same input with plain delimited syntax. A result holding the delimiter or a CR is refused,
  // and the field passes as it was read. The lone quote is written as it is, since delimited
  // fields have no quoting.
  FieldSettings plain = csv();
  plain.syntax = FieldSyntax::kDelimited;
  const Streamed refused = stream(Command::kReadText, "$HEX", in, plain);
  EXPECT_EQ(refused.out, "a,2C,b\nc,\",d\nd,0D0A,e\nf,A,g\n");
  EXPECT_EQ(refused.err,
            "qvohost: line 1: field 2: result not written: it holds the delimiter ',' (byte 1 of "
            "1), which would split the field; --csv puts such a field in quotes; the field is "
            "passed on unchanged\n"
            "qvohost: line 3: field 2: result not written: it holds a CR (byte 1 of 2), which "
            "would end the record; the field is passed on unchanged\n"
            "qvohost: 2 of 4 values failed\n");
  // Two refused values out of four make the run exit 1.
  EXPECT_EQ(refused.exit_code, 1);
}

// Field lists, blanks, a tab, the header, -z.
TEST(FieldStreamTest, FieldsAndSplitting) {
  // Settings that name only fields, as in "blanks", take the default syntax. There, runs of blanks
  // and tabs separate fields and are kept in the output.
  const struct {
    const char* name;
    FieldSettings settings;
    std::string in;
    std::string out;
  } cases[] = {
      {"several fields", csv("1,3-"), "1,2,3,4\n", "    1.00,2,    3.00,    4.00\n"},
      {"up to a field", csv("-2"), "1,2,3\n", "    1.00,    2.00,3\n"},
      {"tab delimited",
       {.syntax = FieldSyntax::kDelimited, .delimiter = '\t', .fields = FieldList::parse("2")},
       "a,b\t1\tc\n",
       "a,b\t    1.00\tc\n"},
      {"blanks", {.fields = FieldList::parse("2")}, "  x   1.5 \ty\n", "  x       1.50 \ty\n"},
      {"header",
       {.syntax = FieldSyntax::kCsv, .fields = FieldList::parse("2"), .header = 2},
       "id,price\n\"a\n",
       "id,price\n\"a\n"},
      {"header then values",
       {.syntax = FieldSyntax::kCsv, .fields = {}, .header = 1},
       "price\r\n5\r\n",
       "price\r\n    5.00\r\n"},
      {"NUL ends records",
       {.syntax = FieldSyntax::kCsv, .fields = FieldList::parse("2"), .zero_terminated = true},
       std::string("a\nb,2\0\"x\0y\",3\0", 14),
       std::string("a\nb,    2.00\0\"x\0y\",    3.00\0", 28)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Streamed r = stream(Command::kFormatNumber, "F8.2", c.in, c.settings);
    EXPECT_EQ(r.out, c.out);
    // Only output and standard error are compared here; none of these cases is meant to say
    // anything.
    EXPECT_EQ(r.err, "");
  }
}

// Fields far into a long line: spans past the first 64 are found again.
TEST(FieldStreamTest, ManyFields) {
  // A 70-field CSV line in which fields 2, 63 to 66 and 70 are named. F4.1 pads one-digit values
  // with a blank, so 2 becomes " 2.0" and 63 becomes "63.0".
  std::string in;
  std::string out;
  for (int i = 1; i <= 70; ++i) {
    // Mirrors the field list passed to csv below, so the expected line converts exactly those
    // fields.
    const bool named = i == 2 || (i >= 63 && i <= 66) || i == 70;
    in += (i > 1 ? "," : "") + std::to_string(i);
    out += (i > 1 ? "," : "") +
           (named ? std::string(i < 10 ? " " : "") + std::to_string(i) + ".0" : std::to_string(i));
  }
  const Streamed r = stream(Command::kFormatNumber, "F4.1", in + "\n", csv("2,63-66,70"));
  EXPECT_EQ(r.out, out + "\n");
  EXPECT_EQ(r.err, "");
}

// Ten messages of a kind, then one that says the rest are counted; a line
// too short is another kind, still said.
TEST(FieldStreamTest, MessagesOfAKindAreCapped) {
  std::string in;
  // Twelve records whose field 2 is not a number, then one record with a single field.
  for (int i = 0; i < 12; ++i) in += "a,x\n";
  in += "b\n";
  const Streamed r = stream(Command::kFormatNumber, "F4.1", in, csv());
  EXPECT_EQ(r.out, in);
  std::string err;
  // Only the first ten failures are printed; the eleventh and twelfth are only counted. The short
  // line at 13 is a different kind and is still said, and the closing line gives both counts.
  for (int i = 1; i <= 10; ++i) {
    err += "qvohost: line " + std::to_string(i) +
           ": field 2: invalid number value 'x': not a number: passed on unchanged\n";
  }
  err +=
      "qvohost: more than 10 values failed: the rest are counted, not shown\n"
      "qvohost: line 13: it has 1 field, and --field names field 2: passed on unchanged\n"
      "qvohost: 12 of 12 values failed; 1 of 13 lines not converted\n";
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.exit_code, 1);
}

// A record is bounded like a value: one over the limit, even when its lines
// are short, is said and left out, and the stream goes on.
TEST(FieldStreamTest, OverLongRecords) {
  FieldSettings s = csv();
  s.max_value = 12;
  const Streamed r =
      stream(Command::kFormatNumber, "F4.1", "1,2\n\"a\nbb\ncccc\",3\n1234567890123,4\n5,6\n", s);
  // Each dropped record leaves an empty line in the output, and the records after it still
  // convert.
  EXPECT_EQ(r.out, "1, 2.0\n\n\n5, 6.0\n");
  EXPECT_EQ(r.err,
            "qvohost: line 2: value too long: 13 bytes, at most 12: the record is not passed on\n"
            "qvohost: line 5: value too long: 15 bytes, at most 12: the line is not passed on\n"
            "qvohost: 2 of 4 lines not converted\n");
}

// qvohost as a command: the options, a VALUE operand, --invalid.
struct CommandRun {
  std::vector<std::string> args;
  std::string in;
  int exit_code;
  std::string out;
  std::string err;
};

// Runs the built qvohost with `in` on standard input and QVO_MODULE pointing at the built module.
testsupport::Exit qvohost(const CommandRun& r) {
  return testsupport::run_command(QVOHOST_PATH, r.args, r.in,
                                  testsupport::environment_with_module(QVO_MODULE_PATH));
}

TEST(FieldCommandTest, OptionsAndModes) {
  // A header, a good value, a bad value and an empty one. The empty one prints as the missing
  // value '.' in every mode.
  const std::string table = "id,price\n1,2.5\n2,x\n3,\n";
  // By default a bad value warns and exits 1. With warn it exits 0 with the same message, ignore
  // says nothing, and abort ends output at the last good record. A bare --header means one line,
  // so "--header 2" takes 2 as the command. Usage errors exit 2.
  const CommandRun runs[] = {
      {{"--csv", "--field=2", "--header", "fmtn", "-", "6.1"},
       table,
       1,
       "id,price\n1,   2.5\n2,x\n3,     .\n",
       "qvohost: line 3: field 2: invalid number value 'x': not a number: passed on unchanged\n"
       "qvohost: 1 of 3 values failed\n"},
      {{"-d,", "--field", "2", "--header=1", "--invalid=warn", "fmtn", "-", "6.1"},
       table,
       0,
       "id,price\n1,   2.5\n2,x\n3,     .\n",
       "qvohost: line 3: field 2: invalid number value 'x': not a number: passed on unchanged\n"
       "qvohost: 1 of 3 values failed\n"},
      {{"-d", ",", "--field=2", "--header", "--invalid=ignore", "fmtn", "-", "6.1"},
       table,
       0,
       "id,price\n1,   2.5\n2,x\n3,     .\n",
       ""},
      {{"--csv", "--field=2", "--header", "--invalid=abort", "fmtn", "-", "6.1"},
       table,
       1,
       "id,price\n1,   2.5\n",
       "qvohost: line 3: field 2: invalid number value 'x': not a number: passed on unchanged\n"
       "qvohost: stopped at the first bad value (--invalid=abort)\n"},
      // Field 1 by default.
      {{"--csv", "fmtn", "-", "4.1"}, "1,2\n", 0, " 1.0,2\n", ""},
      // A VALUE operand is one record.
      {{"--csv", "--field=2-3", "fmtn", "a,1,\"2\"", "4.1"}, "", 0, "a, 1.0, 2.0\n", ""},
      {{"--field=2", "fmtn", "a 1 b", "4.1"}, "", 0, "a  1.0 b\n", ""},
      {{"--field=3", "fmtn", "a 1", "4.1"},
       "",
       1,
       "a 1\n",
       "qvohost: it has 2 fields, and --field names field 3: passed on unchanged\n"},
      {{"-d,", "--field=2", "readc", "a,2C", "$HEX"},
       "",
       1,
       "a,2C\n",
       "qvohost: field 2: result not written: it holds the delimiter ','"},
      // The header alone, for whole lines.
      {{"--header=2", "fmtn", "-", "4.1"}, "a\nb\n1\n", 0, "a\nb\n 1.0\n", ""},
      // Whole lines stop at the first bad value under abort, too.
      {{"--invalid=abort", "fmtn", "-", "4.1"},
       "1\nx\n3\n",
       1,
       " 1.0\n",
       "qvohost: line 2: invalid number value 'x': not a number\n"
       "qvohost: stopped at the first bad value (--invalid=abort)\n"},
      // Missing values of fmtn, and a single value under --invalid.
      {{"fmtn", ".", "F6.2"}, "", 0, "     .\n", ""},
      {{"fmtn", "", "F6.2"}, "", 0, "     .\n", ""},
      {{"--invalid=warn", "fmtn", "x", "F6.2"}, "", 0, "", "invalid number value 'x'"},
      {{"--invalid=ignore", "fmtn", "x", "F6.2"}, "", 0, "", ""},
      {{"--invalid=abort", "fmtn", "x", "F6.2"}, "", 1, "", "invalid number value 'x'"},
      {{"fmtn", "3.14159", "F8.2"}, "", 0, "    3.14\n", ""},
      // Usage errors.
      {{"-d", "fmtn", "-", "F6.2"},
       "",
       2,
       "",
       "invalid delimiter 'fmtn': the delimiter is a single byte"},
      {{"-d"}, "", 2, "", "-d needs a value"},
      {{"--csv", "-d\"", "fmtn", "-", "F6.2"}, "", 2, "", "--csv quotes fields with it"},
      {{"-d", "\n", "fmtn", "-", "F6.2"}, "", 2, "", "invalid delimiter '\\n': it ends the lines"},
      {{"--field=0", "fmtn", "-", "F6.2"},
       "",
       2,
       "",
       "invalid --field '0': fields are numbered from 1"},
      {{"--header", "2", "fmtn", "-", "F6.2"}, "", 2, "", "unknown command '2'"},
      {{"--header=x", "fmtn", "-", "F6.2"}, "", 2, "", "invalid --header 'x'"},
      {{"--invalid=stop", "fmtn", "-", "F6.2"},
       "",
       2,
       "",
       "invalid --invalid 'stop': one of fail, abort, warn, ignore"},
      {{"--show", "--csv", "fmtn", "-", "F6.2"}, "", 2, "", "--show does not go with"},
  };
  for (const CommandRun& r : runs) {
    std::string shown;
    for (const auto& a : r.args) shown += a + " ";
    SCOPED_TRACE(shown);
    // check requires the whole output, while a non-empty err need only appear somewhere in
    // standard error.
    qvohost_test::check({r.args, r.exit_code, r.out, r.err}, qvohost(r));
  }
}

// Two conversions of one file compose through a pipe of two runs.
TEST(FieldCommandTest, ConversionsComposeThroughAPipe) {
  const testsupport::Exit first =
      qvohost({{"--csv", "--header", "--field=2", "fmtn", "-", "8.2"}, "id,a,b\n1,2,\"3\"\n"});
  // An assertion, so that the second run is not fed the output of a failed first one.
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const testsupport::Exit second =
      qvohost({{"--csv", "--header", "--field=3", "fmtn", "-", "E10."}, first.out});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  // The second run changes only field 3. Field 2 keeps the padding the first run gave it, and the
  // quotes around "3" are gone after conversion.
  EXPECT_EQ(second.out, "id,a,b\n1,    2.00, 3.000E+00\n");
}

}  // namespace
