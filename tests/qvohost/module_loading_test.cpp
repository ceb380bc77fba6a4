// Where qvohost takes its module from (--module, then $QVO_MODULE, then the
// module beside it, then the installed module folder), and what it says when
// it cannot load it: the path, where the path came from and why, exit 3.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devhost/loader/elf_file.h"
#include "tests/qvohost/command.h"
#include "tests/support/elf_patch.h"

namespace qvohost_test {
namespace {

namespace fs = std::filesystem;

using testsupport::Exit;

TEST(QvohostTest, FindsTheModule) {
  // Beside the executable by default, QVO_MODULE over that, --module over both.
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}).out, "61\n");
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH).exit_code, 3);
  EXPECT_EQ(
      qvohost({"--module", QVO_MODULE_PATH, "fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH)
          .out,
      "61\n");
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2.", std::string("--module=") + QVO_MODULE_PATH}, "",
                    BROKEN_NO_DESCRIPTOR_PATH)
                .out,
            "61\n");
}

class QvohostBadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qvohost-bad-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path file(const std::string& name, const std::string& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

  fs::path dir_;
};

TEST_F(QvohostBadInput, ModulesItCannotLoad) {
  std::string elf32(64, '\0');
  elf32.replace(0, 7,
                "\x7f"
                "ELF\x01\x01\x01");
  const struct {
    std::string path;
    std::string says;  // what the message names, beyond the path
  } cases[] = {
      {(dir_ / "absent.so").string(), "No such file or directory"},
      {dir_.string(), "Is a directory"},
      {file("empty.so", "").string(), "not a shared object"},
      {file("text.so", "this is not a module\n").string(), "not a shared object"},
      {file("elf32.so", elf32).string(), "not a shared object"},
      // Cut after the headers: its segments reach past the end of the file.
      {file("truncated.so", testsupport::slurp(QVO_MODULE_PATH).substr(0, 4096)).string(), ""},
      // One field changed: the dynamic loader would fault mapping these.
      {file("retyped.so", testsupport::with_first_load_retyped(QVO_MODULE_PATH)).string(),
       "a malformed shared object"},
      {file("dynamic.so", testsupport::with_dynamic_moved_out(QVO_MODULE_PATH)).string(),
       "a malformed shared object"},
      {FOREIGN_MODULE_PATH, "no entry point"},
      {QVOHOST_PATH, "the dynamic loader refused it"},  // an executable, not a module
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Exit r = qvohost({"--module", c.path, "fmtc", "a", "$F"});
    expect_failure(r, 3, "cannot load the module '" + c.path + "' (from the command line): ");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    expect_failure(qvohost({"info", c.path}), 3, c.says);
  }
}

enum class Fault { kAbsent, kDirectory, kNotAModule, kUnreadable };

class ModulePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "module-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    fs::create_directory(dir_ / "bin");
    fs::copy_file(QVOHOST_PATH, qvohost_path());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  [[nodiscard]] std::string qvohost_path() const { return dir_ / "bin" / "qvohost"; }
  [[nodiscard]] fs::path beside() const { return dir_ / "bin" / "qvowupif.so"; }
  [[nodiscard]] fs::path installed() const {
    return (dir_ / "bin" / QVO_MODULE_FROM_BIN / "qvowupif.so").lexically_normal();
  }

  [[nodiscard]] Process run(const std::vector<std::string>& args,
                            const std::string& module_env = "") const {
    return testsupport::run_command(qvohost_path(), args, "",
                                    testsupport::environment_with_module(module_env));
  }

  void check_load_errors(const std::vector<Fault>& faults) const;

  fs::path dir_;
};

// dlopen would expand "$ORIGIN" to the folder of qvohost, where a file cut
// short lies: qvohost loads, and names, the whole module in the folder
// literally named "$ORIGIN".

// dlopen would expand "$ORIGIN" to the folder of qvohost, where a file cut
// short lies: qvohost loads, and names, the whole module in the folder
// literally named "$ORIGIN".
TEST_F(ModulePathTest, LoadsTheFileItChecksEvenUnderADollarOriginFolder) {
  fs::create_directory(dir_ / "$ORIGIN");
  fs::copy_file(QVO_MODULE_PATH, dir_ / "$ORIGIN" / "qvowupif.so");
  std::ofstream(beside(), std::ios::binary) << testsupport::slurp(QVO_MODULE_PATH).substr(0, 5000);
  const std::string cwd = fs::current_path();
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const Process info = run({"info", "$ORIGIN/qvowupif.so"});
  const Process call = run({"--module", "$ORIGIN/qvowupif.so", "fmtc", "AB", "$HEX4."});
  ASSERT_EQ(chdir(cwd.c_str()), 0);

  EXPECT_EQ(info.exit_code, 0) << info.err;
  const std::string sha = devhost::ElfFile(QVO_MODULE_PATH).sha256();
  EXPECT_NE(info.out.find("sha-256          " + sha + "\n"), std::string::npos)
      << info.out.substr(0, 400);
  EXPECT_NE(info.out.find("'QVO_Image_Information='"), std::string::npos);
  EXPECT_EQ(call.exit_code, 0) << call.err;
  EXPECT_EQ(call.out, "4142\n");
}

enum class Origin { kOption, kEnvironment, kBeside, kInstalled };

struct Placed {
  std::string path;               // where the module is looked for
  std::vector<std::string> args;  // the command line
  std::string env;                // QVO_MODULE
  std::string said;               // how the message names the origin
};

// How to run qvohost so that it takes its module from `origin`.
Placed place(Origin origin, const fs::path& outside, const fs::path& beside,
             const fs::path& installed) {
  const std::vector<std::string> call = {"fmtc", "a", "$HEX2."};
  switch (origin) {
    case Origin::kOption: {
      std::vector<std::string> args = {"--module", outside};
      args.insert(args.end(), call.begin(), call.end());
      return {outside, args, "", "from the command line"};
    }
    case Origin::kEnvironment:
      return {outside, call, outside, "from $QVO_MODULE"};
    case Origin::kBeside:
      return {beside, call, "", "beside the command"};
    case Origin::kInstalled:
      return {installed, call, "", "in the installed module folder"};
  }
  return {};
}

// Puts the fault at `path`; returns the reason qvohost must give.
std::string make(Fault fault, const fs::path& path) {
  fs::create_directories(path.parent_path());
  switch (fault) {
    case Fault::kAbsent:
      return "No such file or directory";
    case Fault::kDirectory:
      fs::create_directory(path);
      return "Is a directory";
    case Fault::kNotAModule:
      std::ofstream(path) << "not a module\n";
      return "not a shared object: no 64-bit ELF header";
    case Fault::kUnreadable:
      std::ofstream(path) << "not a module\n";
      fs::permissions(path, fs::perms::none);
      return "Permission denied";
  }
  return "";
}

// Each fault at each place qvohost takes its module from: exit 3 and one line
// naming the path, where it came from and why.
void ModulePathTest::check_load_errors(const std::vector<Fault>& faults) const {
  for (const Origin origin :
       {Origin::kOption, Origin::kEnvironment, Origin::kBeside, Origin::kInstalled}) {
    for (const Fault fault : faults) {
      // With nothing beside it, qvohost looks in the installed folder.
      if (origin == Origin::kBeside && fault == Fault::kAbsent) continue;
      const Placed p = place(origin, dir_ / "elsewhere" / "qvowupif.so", beside(), installed());
      SCOPED_TRACE(p.said + ", " + std::to_string(static_cast<int>(fault)));
      const std::string reason = make(fault, p.path);
      const Process r = run(p.args, p.env);
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "qvohost: cannot load the module '" + p.path + "' (" + p.said +
                           "): " + reason + "\n");
      std::error_code ignored;
      fs::remove_all(p.path, ignored);
    }
  }
}

TEST_F(ModulePathTest, LoadErrorsSayWhyAndWhereThePathCameFrom) {
  check_load_errors({Fault::kAbsent, Fault::kDirectory, Fault::kNotAModule});
}

TEST_F(ModulePathTest, AnUnreadableModuleGivesTheSystemsReason) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from reading";
  check_load_errors({Fault::kUnreadable});
}

}  // namespace
}  // namespace qvohost_test
