// The format-specification parser: what it hands the host's name services,
// and the width, decimals, alignment and failure code it settles.
#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/guarded.h"
#include "tests/module/module_fixture.h"

namespace modtest {
namespace {

// A check of the settled width or decimals against the attributes that the
// host reports for the base name.
struct CheckCase {
  // Text the failure is traced under, so a failing row in the loop names itself.
  const char* label;
  const char* name;
  // Attributes the host reports for the base name; run_checks files them under base_of(name)
  // before parsing.
  XFINFO info;
  // Passed to parse as the kind of format: 'F' for a format, 'I' for an informat.
  char kind;
  Arg width;
  Arg decimals;
  int nargs;  // 0: as many as given
  // Nonzero codes number the argument blamed: 1 the name, 2 the width, 3 the decimals; when the
  // blamed argument was not passed, the name is blamed, as with two arguments or with three and a
  // bad decimal count.
  int want_rc;
  int want_width;     // checked when want_rc is 0
  int want_decimals;  // checked when want_rc is 0
};

// The name without its decimals and width: what xfrname is asked for.
std::string base_of(std::string name) {
  // Cuts at the first point, then drops trailing digits: "$ABC5.6" becomes "$ABC5" and then
  // "$ABC", and "abc12." becomes "abc".
  name = name.substr(0, name.find('.'));
  while (!name.empty() && isdigit(static_cast<unsigned char>(name.back())) != 0) name.pop_back();
  return name;
}

// Parses calls through the module fixture, whose host doubles log each service call and answer
// xfrname from the names map.
class ParserTest : public ModuleTest {
 protected:
  // Each case builds a character-valued call, so parse is told the value is not numeric. Width and
  // decimals are checked only on success, because on a refusal they are not settled.
  void run_checks(const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
      SCOPED_TRACE(c.label);
      // The map outlives each case, so a later row for the same base, such as the many "$ABC"
      // rows, replaces the earlier attributes.
      names[base_of(c.name)] = c.info;
      Call call;
      call.text_value("value").name(c.name);
      // nargs 0 passes only the arguments given; any other count fixes how many the parser is told
      // it received.
      pass_args(call, c.width, c.decimals, c.nargs);

      const Parsed p = parse(call, c.kind, false);

      EXPECT_EQ(p.rc, c.want_rc);
      // On a refusal the settled width and decimals are left unchecked.
      if (c.want_rc == 0) {
        EXPECT_EQ(p.width, c.want_width);
        EXPECT_EQ(p.decimals, c.want_decimals);
      }
    }
  }
};

// One blank, then abc12.3-R, for a numeric format with two arguments.
TEST_F(ParserTest, WorkedExampleBlankNameWidthDecimalsAndAlignment) {
  // Widths 1..40 with default 8, decimals 0..10 with default 0: the width 12 and decimals 3 taken
  // from the name are both in range.
  names["ABC"] = attrs(1, 40, 8, 0, 10, 0);
  Call call;
  // The leading blank is trimmed, the name is upper-cased, and "-R" is split off as the alignment
  // before the width and decimals are read.
  call.number_value(1.5).name(" abc12.3-R");
  // A copy taken before parsing, so the host's name argument can be compared once parse returns.
  const FNCSTR before = *static_cast<const FNCSTR*>(call.get()->args[1].value);

  const Parsed p = parse(call, 'F', true);

  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.align, 'R');
  EXPECT_EQ(p.width, 12);
  EXPECT_EQ(p.decimals, 3);
  EXPECT_EQ(p.handle, last_handle);
  // The resolved name comes back blank-padded to the 43-byte buffer: 3 bytes of ABC and 40 blanks.
  EXPECT_EQ(p.name, "ABC" + blanks(40));
  // The order is part of what is checked: the decimal digits are read before the name is split,
  // and the name is resolved last.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"wzrlchr", "znamsuf", "xfrname"}));
  const ServiceCall number = one("wzrlchr");
  // wzrlchr gets the digits after the point with the rest of the 43-byte buffer: 43 less the six
  // bytes of "ABC12." leaves 37, and "-R" is already cut off.
  EXPECT_EQ(number.num(1), 37);
  EXPECT_EQ(number.text, "3" + blanks(36));
  EXPECT_EQ(number.num(2), 0);
  const ServiceCall split = one("znamsuf");
  EXPECT_EQ(split.num(0), 3);
  // znamsuf gets the upper-cased name without its point, decimals or suffix: "ABC12", 5 bytes.
  EXPECT_EQ(split.text, "ABC12");
  EXPECT_EQ(split.num(2), 5);
  EXPECT_EQ(split.num(4), 32);
  const ServiceCall resolve = one("xfrname");
  // xfrname resolves in the current task's format context, for the bare base "ABC" (3 bytes) and
  // the kind 'F'.
  EXPECT_EQ(resolve.ptr<void>(0), current_xfctx());
  EXPECT_EQ(resolve.text, "ABC");
  EXPECT_EQ(resolve.num(2), 3);
  EXPECT_EQ(resolve.num(3), 'F');
  // The name argument is the host's: read, never written.
  const auto* after = static_cast<const FNCSTR*>(call.get()->args[1].value);
  // Length and original case are unchanged, so upper-casing and trimming work on a copy.
  EXPECT_EQ(after->len, before.len);
  EXPECT_EQ(std::string(after->data, 10), " abc12.3-R");
}

TEST_F(ParserTest, WorkedExampleWidthOutOfRangeBlamesTheNameWithTwoArguments) {
  // With maxw 11 the name's width 12 is out of range; with only value and name passed, the name
  // takes the blame as code 1.
  names["ABC"] = attrs(1, 11, 8, 0, 10, 0);
  Call call;
  call.number_value(1.5).name(" abc12.3-R");
  EXPECT_EQ(parse(call, 'F', true).rc, 1);
}

// kText passes the name as text, kNotPassed leaves the argument out, kNullData passes it with a
// null data pointer.
enum class NameArg { kText, kNotPassed, kNullData };

// One name as the host passes it, and what znamsuf and xfrname should receive from it.
struct NameCase {
  const char* label;
  NameArg arg;
  std::string text;
  bool numeric;
  std::optional<std::string> split;    // what znamsuf receives; none: not called
  std::optional<std::string> resolve;  // what xfrname receives; none: not called
  int rc;
  std::optional<int> width = std::nullopt;     // settled width, when checked
  std::optional<int> decimals = std::nullopt;  // settled decimals, when checked
  std::optional<int64_t> len = std::nullopt;   // FNCSTR.len other than the text's
};

TEST_F(ParserTest, NamesAndDollarReachTheHostAsTable) {
  const std::string a42 = std::string(42, 'A');
  // An absent or null name defaults to "$" or "F", while a blank or empty one gives "$F" or "F".
  // Names are cut to the 43-byte buffer and reach xfrname as their first 32 bytes. A numeric name
  // with a dollar is refused with code 1 before znamsuf is called.
  const std::vector<NameCase> cases = {
      {"lower case is upper-cased", NameArg::kText, "hex", false, "$HEX", "$HEX", 0},
      {"character name gets a dollar", NameArg::kText, "abc", false, "$ABC", "$ABC", 0},
      {"dollar already there", NameArg::kText, "$abc", false, "$ABC", "$ABC", 0},
      {"leading blanks trimmed", NameArg::kText, "   hex", false, "$HEX", "$HEX", 0},
      {"trailing blanks ignored", NameArg::kText, "hex   ", false, "$HEX", "$HEX", 0},
      {"dollar alone stays dollar", NameArg::kText, "$", false, "$", "$", 0},
      {"dollar with a width only", NameArg::kText, "$8.", false, "$8", "$", 0, 8},
      {"no name, character", NameArg::kNotPassed, "", false, "$", "$", 0},
      {"no name, numeric", NameArg::kNotPassed, "", true, "F", "F", 0},
      {"null name text, character", NameArg::kNullData, "", false, "$", "$", 0},
      {"null name text, numeric", NameArg::kNullData, "", true, "F", "F", 0},
      {"blank name, character", NameArg::kText, "    ", false, "$F", "$F", 0},
      {"blank name, numeric", NameArg::kText, "    ", true, "F", "F", 0},
      {"empty name, character", NameArg::kText, "", false, "$F", "$F", 0},
      {"empty name, numeric", NameArg::kText, "", true, "F", "F", 0},
      {"numeric 12.3 gets no F", NameArg::kText, "12.3", true, "12", "", 0, 12, 3},
      {"numeric name with a width", NameArg::kText, "abc12", true, "ABC12", "ABC", 0, 12},
      {"numeric name with a dollar", NameArg::kText, "$abc", true, std::nullopt, std::nullopt, 1},
      {"numeric dollar after blanks", NameArg::kText, "  $x", true, std::nullopt, std::nullopt, 1},
      {"42-byte name keeps every byte", NameArg::kText, std::string(41, 'A') + "Z", false,
       "$" + std::string(41, 'A') + "Z", "$" + std::string(31, 'A'), 1},
      {"43-byte name loses its last byte", NameArg::kText, a42 + "Z", false, "$" + a42,
       "$" + std::string(31, 'A'), 1},
      {"longer name cut to 43 bytes", NameArg::kText, "$" + a42 + "XYZ", false, "$" + a42,
       "$" + std::string(31, 'A'), 1},
      {"unknown name", NameArg::kText, "nosuch", false, "$NOSUCH", "$NOSUCH", 1},
      // Lengths whose low 32 bits read as negative: the name is taken as empty.
      {"length 2^31, character", NameArg::kText, "hex", false, "$F", "$F", 0, std::nullopt,
       std::nullopt, int64_t{1} << 31},
      {"length 2^32 - 1, numeric", NameArg::kText, "hex", true, "F", "F", 0, std::nullopt,
       std::nullopt, (int64_t{1} << 32) - 1},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared per case, so the counts below see only this case's service calls.
    log.clear();
    Call call;
    // The kind of value decides the default name and whether a dollar is added or refused.
    if (c.numeric) {
      call.number_value(2.0);
    } else {
      call.text_value("v");
    }
    if (c.arg == NameArg::kText) call.name(c.text);
    if (c.arg == NameArg::kNullData) call.name_null();
    // Overwritten after name() has set it, so only the length is odd while the text stays "hex".
    if (c.len) static_cast<FNCSTR*>(call.get()->args[1].value)->len = *c.len;

    const Parsed p = parse(call, 'F', c.numeric);

    EXPECT_EQ(p.rc, c.rc);
    // znamsuf is called at most once per parse, or not at all when the name is refused first.
    EXPECT_EQ(count("znamsuf"), c.split ? 1U : 0U);
    if (c.split) {
      const ServiceCall split = one("znamsuf");
      EXPECT_EQ(split.text, *c.split);
      // The length passed is the text's own size, so trailing blanks are never counted.
      EXPECT_EQ(split.num(2), static_cast<int64_t>(c.split->size()));
    }
    EXPECT_EQ(count("xfrname"), c.resolve ? 1U : 0U);
    if (c.resolve) {
      const ServiceCall resolve = one("xfrname");
      EXPECT_EQ(resolve.text, *c.resolve);
      EXPECT_EQ(resolve.num(2), static_cast<int64_t>(c.resolve->size()));
      // Every name is resolved as a format here, because parse is given 'F' for every row.
      EXPECT_EQ(resolve.num(3), 'F');
    }
    if (c.width) {
      EXPECT_EQ(p.width, *c.width);
    }
    if (c.decimals) {
      EXPECT_EQ(p.decimals, *c.decimals);
    }
  }
}

// The alignment parse should report, 'n' when there is none, and the name znamsuf should see once
// the suffix is gone.
struct AlignCase {
  std::string text;
  char align;
  std::string split;
};

// One name and value kind, with the name znamsuf should see.
struct CaseRoutineCase {
  std::string text;
  bool numeric;
  std::string split;
};

TEST_F(ParserTest, UpperCaseThroughTheHostRoutineWhenTheLocaleAsksForIt) {
  // Logs calls to the host's upper-case routine, which the fixture does not otherwise log.
  log.record<devhost::svc::Wzstrup>();
  // A blank name still becomes F when the host's routine has the whole
  // buffer to translate.
  const std::vector<CaseRoutineCase> cases = {
      {"hex", false, "$HEX"}, {"    ", false, "$F"}, {"", false, "$F"}, {"    ", true, "F"}};
  for (const CaseRoutineCase& c : cases) {
    // Each name runs down both the table path and the routine path, which must give the same split
    // name.
    for (const bool routines : {false, true}) {
      SCOPED_TRACE(testing::Message() << '[' << c.text << "] " << (c.numeric ? "numeric " : "")
                                      << (routines ? "routine path" : "table path"));
      // Selects whether upper-casing goes through wzstrup or through the host's translation table.
      host.set_use_routines(routines);
      log.clear();
      Call call;
      if (c.numeric) {
        call.number_value(1.0);
      } else {
        call.text_value("v");
      }
      call.name(c.text);

      const Parsed p = parse(call, 'F', c.numeric);

      EXPECT_EQ(p.rc, 0);
      EXPECT_EQ(one("znamsuf").text, c.split);
      EXPECT_EQ(count("wzstrup"), routines ? 1U : 0U);
      if (routines) {
        // The routine is handed the whole 43-byte buffer rather than the name's length, so blank
        // padding is translated as well.
        EXPECT_EQ(one("wzstrup").num(1), kNameLen);
      }
    }
  }
}

// A host whose upper-case table turns the blank into another byte: the
// buffer beyond the name is filled with that byte, and no byte is written
// past the 43 of the buffer (which lies flush against an inaccessible page).
TEST_F(ParserTest, UpperCaseTableThatMapsTheBlankFillsTheWholeBufferOnly) {
  std::array<uint8_t, 256> upper{};
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<uint8_t>(toupper(i));
  // Only the blank is remapped, so the fill byte shows wherever padding was translated.
  upper[' '] = '_';
  // The host's seven table pointers are copied, and only one is swapped for the local table.
  std::array<const uint8_t*, 7> tables{};
  for (size_t i = 0; i < tables.size(); ++i) tables[i] = host.gcb()->xlttabs[i];
  tables[4] = upper.data();  // translation index 2
  // The host now reads this local array, which lives until the end of the test body.
  host.gcb()->xlttabs = tables.data();
  // The buffer is always filled to 43 bytes: "$A_B" plus 39 fill bytes, or "$" plus 42 for both an
  // empty name and one cut from 50 bytes. The alignment is still read from the untranslated
  // suffix.
  const std::vector<AlignCase> cases = {
      {"hex", 'n', "$HEX" + std::string(39, '_')},
      {"a b-r", 'r', "$A_B" + std::string(39, '_')},
      {"", 'n', "$" + std::string(42, '_')},
      {std::string(50, 'x'), 'n', "$" + std::string(42, 'X')},
  };
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    Call call;
    call.text_value("v").name(c.text);
    // 43 '#' bytes flush against an inaccessible page: a write past the buffer faults instead of
    // passing unseen.
    Guarded name(std::string(kNameLen, '#'), Guarded::kFlushEnd);
    Parsed p;

    // fnzgarg is called directly, not through parse, so the guarded buffer receives the name.
    p.rc = fnzgarg(call.get(), name.data(), 'F', 0, &p.width, &p.decimals, &p.handle, &p.align);

    EXPECT_EQ(p.align, c.align);
    EXPECT_EQ(one("znamsuf").text, c.split);
  }
}

// Alignment is the byte after the first dash, in its own case and of any kind. A lone dash gives
// 'n', and "-r" alone leaves an empty name that defaults to "$F".
TEST_F(ParserTest, AlignmentSuffixTable) {
  const std::vector<AlignCase> cases = {
      {"abc", 'n', "$ABC"},
      {"abc-r", 'r', "$ABC"},
      {"abc-R", 'R', "$ABC"},
      {"abc-", 'n', "$ABC"},
      {"abc-lx-c", 'l', "$ABC"},
      {"  abc-c", 'c', "$ABC"},
      {"abc-1", '1', "$ABC"},
      {"-r", 'r', "$F"},
      {"$hex8.-C", 'C', "$HEX8"},
      {"abc12.3-x", 'x', "$ABC12"},
      // Past the buffer the suffix is still looked for, up to the argument's
      // last byte and no further (each name lies flush against an
      // inaccessible page).
      {std::string(44, 'a'), 'n', "$" + std::string(42, 'A')},
      {std::string(90, 'a'), 'n', "$" + std::string(42, 'A')},
      {std::string(60, 'a') + "-", 'n', "$" + std::string(42, 'A')},
      {std::string(60, 'a') + "-l", 'l', "$" + std::string(42, 'A')},
  };
  // Names cut to 43 bytes resolve as "$" plus 31 A, so the long rows succeed with code 0.
  names["$" + std::string(31, 'A')] = plain();
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.text);
    log.clear();
    Call call;
    call.text_value("v").name(c.text);
    // A copy flush against an inaccessible page: reading past the argument's last byte while
    // looking for the suffix would fault.
    Guarded text(c.text, Guarded::kFlushEnd);
    // Only the data pointer is swapped; name() has already set the length to the text's size.
    static_cast<FNCSTR*>(call.get()->args[1].value)->data = text.data();

    const Parsed p = parse(call, 'F', false);

    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.align, c.align);
    EXPECT_EQ(one("znamsuf").text, c.split);
  }
}

// One width and decimals pair as passed, with the values parse should settle.
struct ArgCase {
  const char* label;
  const char* name;
  Arg width;
  Arg decimals;
  int nargs;  // 0: as many as given
  int want_width;
  int want_decimals;
};

// Informat ABC: widths -5..32767 (default 7), decimals 0..31 (default 2).
TEST_F(ParserTest, WidthAndDecimalsFromArgumentsAndNameTable) {
  names["ABC"] = attrs(-5, 32767, 7, 0, 31, 2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Width arguments truncate toward zero. NaN, a null address, anything beyond plus or minus
  // 2^31-1, and -1 after truncation count as not given, so the name width or default applies.
  // Other negatives are values, yet yield to a width from the name. Decimals are read only with
  // exactly four arguments, and a point with no digits leaves the default.
  const std::vector<ArgCase> cases = {
      {"10.9 truncates to 10", "abc", val(10.9), kAbsent, 0, 10, 2},
      {"-0.5 truncates to 0", "abc", val(-0.5), kAbsent, 0, 0, 2},
      {"largest int", "abc", val(2147483647.0), kAbsent, 0, 2147483647, 2},
      {"NaN is not given", "abc", val(nan), kAbsent, 0, 7, 2},
      {"null address is not given", "abc", kNullArg, kAbsent, 0, 7, 2},
      {"above 2^31-1 is not given", "abc", val(2147483648.0), kAbsent, 0, 7, 2},
      {"below -(2^31-1) is not given", "abc", val(-2147483648.0), kAbsent, 0, 7, 2},
      {"huge is not given", "abc", val(1e300), kAbsent, 0, 7, 2},
      {"-1 is not given", "abc", val(-1.0), kAbsent, 0, 7, 2},
      {"-1.9 truncates to -1, not given", "abc", val(-1.9), kAbsent, 0, 7, 2},
      {"negative width tested like any other", "abc", val(-3.0), kAbsent, 0, -3, 2},
      {"width argument not passed", "abc", val(9.0), kAbsent, 2, 7, 2},
      {"decimals with four arguments", "abc", val(9.0), val(4.0), 0, 9, 4},
      {"decimals 5.7 truncates", "abc", val(9.0), val(5.7), 0, 9, 5},
      {"decimals not read with three arguments", "abc", val(9.0), val(4.0), 3, 9, 2},
      {"decimals not read with five arguments", "abc", val(9.0), val(4.0), 5, 9, 2},
      {"decimals null address", "abc", val(9.0), kNullArg, 0, 9, 2},
      {"name width and decimals", "abc12.3", kAbsent, kAbsent, 0, 12, 3},
      {"negative width gives way to the name", "abc12.3", val(-3.0), kAbsent, 0, 12, 3},
      {"width 0 wins over the name", "abc12.3", val(0.0), kAbsent, 0, 0, 3},
      {"negative decimals give way to the name", "abc12.3", val(20.0), val(-2.0), 0, 20, 3},
      {"decimals 0 win over the name", "abc12.3", val(20.0), val(0.0), 0, 20, 0},
      {"point without digits leaves decimals", "abc12.", kAbsent, kAbsent, 0, 12, 2},
      {"point without digits, decimals argument", "abc12.", val(20.0), val(4.0), 0, 20, 4},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.label);
    log.clear();
    Call call;
    call.number_value(1.0).name(c.name);
    // nargs 2 hides the width argument, and 3 or 5 hide the decimals argument even though they are
    // set.
    pass_args(call, c.width, c.decimals, c.nargs);

    const Parsed p = parse(call, 'I', true);

    // ASSERT stops the case, since on a refusal the width and decimals are not settled.
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.width, c.want_width);
    EXPECT_EQ(p.decimals, c.want_decimals);
    // The digits and point never reach xfrname, whatever the name carries.
    EXPECT_EQ(one("xfrname").text, "ABC");
  }
}

TEST_F(ParserTest, WidthTestsTable) {
  // Widths 10..20 with default 15, so an unchecked default width shows as 15.
  const XFINFO narrow = attrs(10, 20, 15, 0, 31, 0);
  // The dollar keys compare only their first seven bytes, so "$BASE64XY" matches while "$HEXA" and
  // "$CHARS" do not. Without a width, a key keeps -1 untested, but a width from the name or an
  // argument is tested. A maxw of 32767 lifts the upper limit and leaves minw, while 32766 is
  // enforced. A defw of -1 is left untested.
  const std::vector<CheckCase> cases = {
      {"$HEX without width keeps -1", "$HEX", narrow, 'F', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$F without width keeps -1", "$F", narrow, 'F', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$CHAR without width keeps -1", "$CHAR", narrow, 'F', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$OCTAL without width keeps -1", "$OCTAL", narrow, 'F', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$BINARY without width keeps -1", "$BINARY", narrow, 'I', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$BASE64X without width keeps -1", "$BASE64X", narrow, 'I', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$BASE64XY matches on seven bytes", "$BASE64XY", narrow, 'F', kAbsent, kAbsent, 0, 0, -1, 0},
      {"$HEXA is no key: default width", "$HEXA", narrow, 'F', kAbsent, kAbsent, 0, 0, 15, 0},
      {"$CHARS is no key: default width", "$CHARS", narrow, 'F', kAbsent, kAbsent, 0, 0, 15, 0},
      {"key with a name width is tested", "$HEX4", narrow, 'F', kAbsent, kAbsent, 0, 1, 0, 0},
      {"key with a width argument is tested", "$HEX", narrow, 'F', val(4), kAbsent, 0, 2, 0, 0},
      {"key with a width in range", "$HEX12", narrow, 'F', kAbsent, kAbsent, 0, 0, 12, 0},
      {"maxw 32767 lets 40000 pass", "$ABC", attrs(1, 32767, 8, 0, 31, 0), 'F', val(40000), kAbsent,
       0, 0, 40000, 0},
      {"maxw 32767 lets a name width 40000 pass", "$ABC40000", attrs(1, 32767, 8, 0, 31, 0), 'F',
       kAbsent, kAbsent, 0, 0, 40000, 0},
      {"maxw 32766 refuses 40000", "$ABC", attrs(1, 32766, 8, 0, 31, 0), 'F', val(40000), kAbsent,
       0, 2, 0, 0},
      {"maxw 32767 lets 32768 pass", "$ABC", attrs(1, 32767, 8, 0, 31, 0), 'F', val(32768), kAbsent,
       0, 0, 32768, 0},
      {"$CHAR with maxw 32767 lets 32768 pass", "$CHAR", attrs(1, 32767, 8, 0, 31, 0), 'F',
       val(32768), kAbsent, 0, 0, 32768, 0},
      {"maxw 32767 lets a name width 32768 pass", "$ABC32768", attrs(1, 32767, 8, 0, 31, 0), 'F',
       kAbsent, kAbsent, 0, 0, 32768, 0},
      {"maxw 32766 refuses 32767", "$ABC", attrs(1, 32766, 8, 0, 31, 0), 'F', val(32767), kAbsent,
       0, 2, 0, 0},
      {"maxw 32767, width below minw", "$ABC", attrs(5, 32767, 8, 0, 31, 0), 'F', val(4), kAbsent,
       0, 2, 0, 0},
      {"width at minw", "$ABC", narrow, 'F', val(10), kAbsent, 0, 0, 10, 0},
      {"width at maxw", "$ABC", narrow, 'F', val(20), kAbsent, 0, 0, 20, 0},
      {"width above maxw", "$ABC", narrow, 'F', val(21), kAbsent, 0, 2, 0, 0},
      {"width 0 below minw 1", "$ABC", plain(), 'F', val(0), kAbsent, 0, 2, 0, 0},
      {"-(2^31-1) is a value and is tested", "$ABC", attrs(-5, 100, 8, 0, 31, 0), 'F',
       val(-2147483647.0), kAbsent, 0, 2, 0, 0},
      {"width -3 outside the range", "$ABC", attrs(0, 100, 8, 0, 31, 0), 'F', val(-3), kAbsent, 0,
       2, 0, 0},
      {"defw -1 is not tested", "$ABC", attrs(5, 10, -1, 0, 31, 0), 'F', kAbsent, kAbsent, 0, 0, -1,
       0},
      {"defw out of range, two arguments", "$ABC", attrs(5, 10, 3, 0, 31, 0), 'F', kAbsent, kAbsent,
       0, 1, 0, 0},
      {"defw out of range, null width argument", "$ABC", attrs(5, 10, 3, 0, 31, 0), 'F', kNullArg,
       kAbsent, 0, 2, 0, 0},
      {"name width out of range, two arguments", "$ABC50", attrs(1, 40, 8, 0, 31, 0), 'F', kAbsent,
       kAbsent, 0, 1, 0, 0},
      {"name width out of range, null width argument", "$ABC50", attrs(1, 40, 8, 0, 31, 0), 'F',
       kNullArg, kAbsent, 0, 2, 0, 0},
      {"name width out of range, four arguments", "$ABC50", attrs(1, 40, 8, 0, 31, 0), 'I',
       kNullArg, kNullArg, 0, 2, 0, 0},
  };
  run_checks(cases);
}

TEST_F(ParserTest, DecimalsTestsTable) {
  const XFINFO info = attrs(1, 100, 8, 0, 10, 0);
  // The flag lets a format's decimals exceed its width; informats are allowed this without the
  // flag.
  const XFINFO over = attrs(1, 100, 8, 0, 10, 0, kXfDecimalsOverWidth);
  // Decimals above width are refused for formats only. An unset width of -1 skips that comparison.
  // A defd of -1 passes only when mind is -1, and a negative decimals argument is tested against
  // the range.
  const std::vector<CheckCase> cases = {
      {"format, decimals above width", "$ABC", info, 'F', val(5), val(6), 0, 3, 0, 0},
      {"format, decimals above width, flag 0x200", "$ABC", over, 'F', val(5), val(6), 0, 0, 5, 6},
      {"format, decimals equal width", "$ABC", info, 'F', val(5), val(5), 0, 0, 5, 5},
      {"informat, decimals above width", "$ABC", info, 'I', val(5), val(6), 0, 0, 5, 6},
      {"format, from the name, two arguments", "$ABC5.6", info, 'F', kAbsent, kAbsent, 0, 1, 0, 0},
      {"format, decimals above width, three arguments", "$ABC.6", info, 'F', val(5), kAbsent, 0, 1,
       0, 0},
      {"format, unset width: no comparison", "$ABC", attrs(1, 100, -1, 0, 10, 0), 'F', kAbsent,
       val(6), 4, 0, -1, 6},
      {"defd -1 with mind 0, two arguments", "$ABC", attrs(1, 100, 8, 0, 10, -1), 'F', kAbsent,
       kAbsent, 0, 1, 0, 0},
      {"defd -1 with mind 0, null decimals", "$ABC", attrs(1, 100, 8, 0, 10, -1), 'F', kNullArg,
       kNullArg, 0, 3, 0, 0},
      {"defd -1 with mind -1 passes", "$ABC", attrs(1, 100, 8, -1, 10, -1), 'F', kAbsent, kAbsent,
       0, 0, 8, -1},
      {"default decimals taken", "$ABC", attrs(1, 100, 8, 0, 10, 4), 'F', kAbsent, kAbsent, 0, 0, 8,
       4},
      {"decimals above maxd", "$ABC", info, 'I', val(50), val(11), 0, 3, 0, 0},
      {"decimals at maxd", "$ABC", info, 'I', val(50), val(10), 0, 0, 50, 10},
      {"name decimals above maxd, two arguments", "$ABC.11", info, 'I', kAbsent, kAbsent, 0, 1, 0,
       0},
      {"negative decimals argument is tested", "$ABC", info, 'I', val(50), val(-2), 0, 3, 0, 0},
  };
  run_checks(cases);
}

// The handle the host stored stays in the slot when the parser refuses the
// width or the decimals after resolving; the parser never releases it.
TEST_F(ParserTest, RefusalAfterResolvingReleasesNothing) {
  Call call;
  // A width of 0 is a given value, so it is refused only after xfrname has resolved the name.
  call.text_value("v").name("$abc").width(0.0);
  const Parsed p = parse(call, 'F', false);
  EXPECT_EQ(p.rc, 2);
  EXPECT_EQ(p.handle, last_handle);
  // No xfrdel call shows the refusal leaves releasing the handle to the caller.
  EXPECT_EQ(count("xfrdel"), 0U);
}

// Called without a task, the exported parser has no format context to resolve
// the name in: it refuses the name and never asks xfrname.
TEST_F(ParserTest, WithoutATaskTheNameIsRefusedUnresolved) {
  // With no task there is no format context to hand xfrname.
  host.set_notask(true);
  Call call;
  call.text_value("v").name("$HEX8.");
  EXPECT_EQ(parse(call, 'F', false).rc, 1);
  EXPECT_EQ(count("xfrname"), 0U);
  // Reached even on failure because the checks above are EXPECTs, so the following tests again run
  // with a task.
  host.set_notask(false);
}

}  // namespace
}  // namespace modtest
