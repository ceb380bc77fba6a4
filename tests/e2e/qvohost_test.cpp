// The qvohost command, run as a process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {
namespace {

struct Process {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs qvohost with `args`, `input` on standard input and QVO_MODULE set to
// `module_env` (unset when empty).
Process qvohost(const std::vector<std::string>& args, const std::string& input = "",
                const std::string& module_env = "") {
  // Unique per process and run: test processes run side by side in one temp dir.
  static int runs = 0;
  const std::string stem =
      ::testing::TempDir() + "qvohost_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string in_path = stem + ".in";
  const std::string out_path = stem + ".out";
  const std::string err_path = stem + ".err";
  std::ofstream(in_path, std::ios::binary) << input;

  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string(*e).rfind("QVO_MODULE=", 0) != 0) env_text.emplace_back(*e);
  }
  if (!module_env.empty()) env_text.push_back("QVO_MODULE=" + module_env);
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text{QVOHOST_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QVOHOST_PATH, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Process run;
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = slurp(out_path);
  run.err = slurp(err_path);
  for (const auto& p : {in_path, out_path, err_path}) (void)std::remove(p.c_str());
  return run;
}

struct Case {
  std::vector<std::string> args;
  int exit_code;
  std::string out;
  std::string err;  // a part of standard error; empty: standard error is empty
};

void check(const Case& c, const Process& r) {
  EXPECT_EQ(r.exit_code, c.exit_code);
  EXPECT_EQ(r.out, c.out);
  if (c.err.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

TEST(QvohostTest, SingleValues) {
  const Case cases[] = {
      {{"fmtc", "AB", "$HEX8."}, 0, "4142\n", ""},
      {{"fmtc", "AB", "$HEX", "8"}, 0, "4142\n", ""},
      {{"fmtn", "-3.14159", "F8.2"}, 0, "   -3.14\n", ""},
      {{"fmtn", "1.5", "F", "8", "3"}, 0, "   1.500\n", ""},
      {{"readc", "4142", "$HEX4."}, 0, "AB\n", ""},
      {{"readn", " 12.5", "F8."}, 0, "12.5\n", ""},
      {{"readn", "0.1", "F8."}, 0, "0.1\n", ""},  // shortest round-trip form
      {{"--show", "fmtc", "ab", "$CHAR5."}, 0, "[ab   ] status=0\n", ""},
      {{"--maxlen", "3", "fmtc", "abcdef", "$CHAR."}, 0, "abc\n", ""},
      {{"--fixed-buffer", "--maxlen", "4", "fmtc", "AB", "$HEX."}, 0, "41\n", ""},
      {{"--fixed-buffer", "fmtc", "AB", "$HEX4."}, 0, "4142\n", ""},
      {{"--locale-routines", "fmtc", "ab", "$upcase2."}, 0, "AB\n", ""},
      {{"--keep-handles", "fmtc", "ab", "$CHAR2.-r"}, 0, "ab\n", ""},
      {{"--", "fmtn", "-1", "F4."}, 0, "  -1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    check(c, qvohost(c.args));
  }
}

TEST(QvohostTest, ErrorsAreNamedAndExitNonzero) {
  const Case cases[] = {
      {{"fmtn", "1", "F", "99999"}, 1, "", "invalid width argument: 99999"},
      {{"fmtn", "1", "F", "5", "6"}, 1, "", "invalid decimals argument: 6"},
      {{"fmtc", "AB", "$NOSUCH"}, 1, "", "invalid format argument: $NOSUCH"},
      {{"readn", "1", "$HEX"}, 1, "", "invalid informat argument: $HEX"},
      {{"readc", "4G", "$HEX"}, 1, "", "cannot read value '4G'"},
      {{"readn", "abc", "F8."}, 1, "", "cannot read value 'abc'"},
      {{"--show", "readc", "4G", "$HEX"}, 1, "status=0x0001D804 marked=0\n", "'4G'"},
      {{"fmtn", "abc", "F8."}, 1, "", "invalid number value: abc"},
      {{"fmtn", "1", "F", "8x"}, 2, "", "malformed width argument: 8x"},
      {{"fmtn", "1", "F", ""}, 2, "", "malformed width argument"},
      {{"fmtn", "1", "F", "8", "2.5.1"}, 2, "", "malformed decimals argument: 2.5.1"},
      {{"--maxlen", "-1", "fmtc", "a", "$F"}, 2, "", "invalid --maxlen: -1"},
      {{"--maxlen"}, 2, "", "--maxlen needs a value"},
      {{"fmtc", "a"}, 2, "", "fmtc takes VALUE FORMAT"},
      {{"frobnicate"}, 2, "", "unknown command: frobnicate"},
      {{"--frobnicate", "fmtc", "a", "$F"}, 2, "", "unknown option: --frobnicate"},
      {{}, 2, "", "no command given"},
      {{"--module", "/nonexistent.so", "fmtc", "a", "$F"}, 3, "", "no such file"},
      {{"--module", BROKEN_EYECATCHER_PATH, "fmtc", "a", "$F"}, 3, "", "eye-catcher"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    check(c, qvohost(c.args));
  }
}

TEST(QvohostTest, StreamsStandardInputAndReportsBadLines) {
  const Process r = qvohost({"readc", "-", "$HEX"}, "4142\nzz\n\n43\r\n44");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "AB\n\n\nC\nD\n");  // a failed line gives an empty line
  EXPECT_EQ(r.err, "qvohost: line 2: cannot read value 'zz' with informat $HEX\n");

  const Process n = qvohost({"--show", "fmtn", "-", "F6.1"}, "1\n-2.25\nx\n");
  EXPECT_EQ(n.exit_code, 1);
  EXPECT_EQ(n.out, "[   1.0] status=0\n[  -2.2] status=0\n[] not passed to the module\n");
  EXPECT_EQ(n.err, "qvohost: line 3: invalid number value: x\n");

  const Process ok = qvohost({"readn", "-", "E10."}, "1\n2.5\n-3e2\n");
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, "1\n2.5\n-300\n");
  EXPECT_EQ(ok.err, "");
}

TEST(QvohostTest, StreamStopsAtARefusedArgument) {
  const Process r = qvohost({"fmtn", "-", "F", "99"}, "1\n2\n3\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "qvohost: invalid width argument: 99\n");
}

TEST(QvohostTest, FindsTheModule) {
  // Beside the executable by default, QVO_MODULE over that, --module over both.
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}).out, "61\n");
  EXPECT_EQ(qvohost({"fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH).exit_code, 3);
  EXPECT_EQ(
      qvohost({"--module", QVO_MODULE_PATH, "fmtc", "a", "$HEX2."}, "", BROKEN_NO_DESCRIPTOR_PATH)
          .out,
      "61\n");
}

TEST(QvohostTest, InfoAndHelp) {
  const Process info = qvohost({"info", QVO_MODULE_PATH});
  EXPECT_EQ(info.exit_code, 0);
  for (const char* part :
       {"\"QVO_Image_Information=\"", "[0] pcn_QVOWUPIF  \"qvowupif\"", "routine        qvowupif",
        "character informat   fncinpc", R"(keys           "version" "::")"}) {
    EXPECT_NE(info.out.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(qvohost({"info", BROKEN_NO_ENTRY_PATH}).exit_code, 3);
  const Process help = qvohost({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("usage: qvohost"), std::string::npos);
}

}  // namespace
}  // namespace e2e
