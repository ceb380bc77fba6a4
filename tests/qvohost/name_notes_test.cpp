// A format or informat name that the module reads otherwise than written is
// said once per run, before any value; the module's reading stays as it is.
#include "devhost/qvohost/name_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/qvohost/command.h"

namespace qvohost_test {
namespace {

using qvohost::Command;

TEST(NameNotesTest, WhatTheModuleDoesNotReadIsSaid) {
  const struct {
    const char* name;
    Command command;
    bool numeric_too;
    std::vector<std::string> notes;
  } cases[] = {
      // Read as written: nothing to say.
      {"$CHAR10.-R", Command::kFormatText, false, {}},
      {"  $char10.-l  ", Command::kFormatText, false, {}},
      {"F8.2-n", Command::kFormatNumber, false, {}},
      {"F8. 2", Command::kFormatNumber, false, {}},
      {"F8.+2-C", Command::kFormatNumber, false, {}},
      {"CHAR5.", Command::kFormatText, false, {}},  // a "$" put before no numeric name
      {"$HEX4.", Command::kReadText, false, {}},
      // A suffix that means nothing, or more than the letter.
      {"$CHAR10.-X",
       Command::kFormatText,
       false,
       {"'-X' is not a justification suffix and is ignored"}},
      {"F8.2-",
       Command::kFormatNumber,
       false,
       {"'-' is not a justification suffix and is ignored"}},
      {"F8.-2",
       Command::kFormatNumber,
       false,
       {"'-2' is not a justification suffix and is ignored"}},
      {"$CHAR10.-RX",
       Command::kFormatText,
       false,
       {"'-RX' is read as '-R': what follows the letter is ignored"}},
      {"$CHAR3.-R",
       Command::kReadText,
       false,
       {"'-R' is ignored: readc does not justify its result"}},
      {"F8.-L",
       Command::kReadNumber,
       false,
       {"'-L' is ignored: readn does not justify its result"}},
      // After the point: what is not the decimals.
      {"$CHAR10.R",
       Command::kFormatText,
       false,
       {"'R' after the point is not decimals and is ignored; a justification suffix is written "
        "'-R'"}},
      {"F8.2X", Command::kFormatNumber, false, {"'X' after the decimals is ignored"}},
      {"F8.2.5-R", Command::kFormatNumber, false, {"'.5' after the decimals is ignored"}},
      {"$CHAR3.R",
       Command::kReadText,
       false,
       {"'R' after the point is not decimals and is ignored"}},
      // A numeric name under a character command.
      {"HEX8.",
       Command::kFormatText,
       true,
       {"'HEX8.' is read as '$HEX8.': fmtc takes character formats; for a number use fmtn"}},
      {" F8.",
       Command::kReadText,
       true,
       {"'F8.' is read as '$F8.': readc takes character informats; for a number use readn"}},
      {"HEX8.", Command::kFormatNumber, true, {}},
      {"HEX8.X-Q",
       Command::kFormatText,
       true,
       {"'HEX8.X-Q' is read as '$HEX8.X-Q': fmtc takes character formats; for a number use fmtn",
        "'X' after the point is not decimals and is ignored",
        "'-Q' is not a justification suffix and is ignored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qvohost::name_notes(c.name, c.command, c.numeric_too), c.notes);
  }
}

// Through qvohost: the notes once, before any result; the results as the
// module reads the name, exit status unchanged.
TEST(NameNotesTest, QvohostSaysThemOnceAndConvertsAsBefore) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err;
  } cases[] = {
      {{"fmtc", "-", "HEX8."},
       "255\n1\n",
       "323535\n31\n",
       "qvohost: 'HEX8.' is read as '$HEX8.': fmtc takes character formats; for a number use "
       "fmtn\n"},
      {{"fmtc", "-", "$CHAR5.-X"},
       "ab\ncd\n",
       "ab   \ncd   \n",
       "qvohost: '-X' is not a justification suffix and is ignored\n"},
      {{"fmtc", "-", "$CHAR5.R"},
       "ab\n",
       "ab   \n",
       "qvohost: 'R' after the point is not decimals and is ignored; a justification suffix is "
       "written '-R'\n"},
      {{"fmtc", "-", "$CHAR5.-R"}, "ab\n", "   ab\n", ""},
      {{"fmtc", "-", "CHAR5."}, "ab\n", "ab   \n", ""},
      {{"fmtn", "-", "F6.2"}, "1\n", "  1.00\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    const Process r = qvohost(c.args, c.input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }

  // Said before the refusal it explains.
  const Process refused = qvohost({"fmtc", "1", "F8.2"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "qvohost: 'F8.2' is read as '$F8.2': fmtc takes character formats; for a number use "
            "fmtn\n"
            "qvohost: invalid format argument 'F8.2': '$F' takes no decimals, not 2\n");
}

}  // namespace
}  // namespace qvohost_test
