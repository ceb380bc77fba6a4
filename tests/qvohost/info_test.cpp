// qvohost info: what it says of the built module and of modules that hold
// faults it runs into, naming them without reading wild memory or aborting,
// and without trusting the module's hash table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/qvohost/command.h"
#include "tests/support/elf_patch.h"

namespace qvohost_test {
namespace {

using testsupport::Exit;

TEST(QvohostTest, InfoAndHelp) {
  const Process info = qvohost({"info", QVO_MODULE_PATH});
  EXPECT_EQ(info.exit_code, 0);
  for (const char* part :
       {"'QVO_Image_Information='", "[0] pcn_QVOWUPIF  'qvowupif'", "routine        qvowupif",
        "character informat   fncinpc", "keys           'version' '::'", "\nbuild id         ",
        "\nsha-256          "}) {
    EXPECT_NE(info.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(qvohost({"info", BROKEN_NO_ENTRY_PATH}).exit_code, 3);
}

// Modules that hold faults that info runs into: it names them, neither
// reading wild memory nor aborting.
TEST(QvohostTest, InfoOnFaultyModules) {
  const struct {
    std::string path;
    int exit_code;
    std::string out;  // a part of standard output
    std::string err;
  } cases[] = {
      {BROKEN_UNENDED_LIST_PATH, 0,
       "  [0] pcn_QVOWUPIF  'qvowupif'\n  [1] 0x4141414141414141 is no descriptor in the "
       "module: the list has no closing null\ndescriptor",
       ""},
      {BROKEN_LONG_LIST_PATH, 0,
       "  [1023] pcn_QVOWUPIF  'qvowupif'\n  no closing null within 1024 entries\ndescriptor", ""},
      {BROKEN_NO_VERSION_PATH, 1, "  [1] null\ndescriptor",
       std::string("qvohost: ") + BROKEN_NO_VERSION_PATH + " exports no rzvercn1\n"},
      {BROKEN_WILD_ENTRY_PATH, 3, "",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_ENTRY_PATH +
           "' (from the command line): entry 0 of the entry list (0x4141414141414141) points "
           "outside the module\n"},
      {BROKEN_WILD_COPYRIGHT_PATH, 3, "  entry list     mcn_pcns\n",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_COPYRIGHT_PATH +
           "' (from the command line): the copyright text (0x4141414141414141) lies outside the "
           "module\n"},
      {BROKEN_WILD_VERSION_TEXT_PATH, 3, "function table",
       std::string("qvohost: cannot load the module '") + BROKEN_WILD_VERSION_TEXT_PATH +
           "' (from the command line): the version record's hotfix text (0x4141414141414141) "
           "lies outside the module\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Process r = qvohost({"info", c.path});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 4000);
    EXPECT_EQ(r.err, c.err);
  }
}

// A bucket of the module's hash table that no lookup by name reads points
// far past its symbols: loading never meets it, and info names the module's
// addresses without it.
TEST(QvohostTrialTest, InfoNamesAddressesWithoutTrustingTheHashTable) {
  testsupport::ElfBytes elf(QVO_MODULE_PATH);
  elf.put(elf.empty_gnu_hash_bucket(), uint32_t{0x40000000});
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_bad_bucket.so";
  std::ofstream(path, std::ios::binary) << elf.bytes;
  // What follows the file's digest: the blocks, their names and the version record.
  const auto blocks = [](const std::string& info) { return info.substr(info.find("entry point")); };
  const Exit whole = qvohost({"info", QVO_MODULE_PATH});
  const Exit r = qvohost({"info", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(blocks(r.out), blocks(whole.out));
  EXPECT_NE(r.out.find("entry point      mcn_main"), std::string::npos);
  EXPECT_EQ(qvohost({"--module", path, "--version"}).exit_code, 0);
  (void)std::remove(path.c_str());
}

}  // namespace
}  // namespace qvohost_test
