// qvohost's trial load of a module, run as a command: it runs wherever
// qvohost runs, never waits for what the module starts, ends at its time
// limit and with qvohost; and what a module does while it loads stays out of
// qvohost's results.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/elf_patch.h"
#include "tests/support/run_command.h"

namespace qvohost_test {
namespace {

using testsupport::Exit;

// The environment with `extra` ("NAME=VALUE") added.
std::vector<std::string> environment(const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env = testsupport::environment_with_module("");
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Exit qvohost(const std::vector<std::string>& args, const std::vector<std::string>& extra = {}) {
  return testsupport::run_command(QVOHOST_PATH, args, "", environment(extra));
}

// Whether process `pid` still runs (a process that ended but is not yet
// reaped by its parent runs no more).
bool running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return false;
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z' &&
         stat[name_end + 2] != 'X';
}

// Waits, at most `most`, for `pid` to end; whether it did.
bool ends_within(pid_t pid, std::chrono::seconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (running(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The file the start-up module notes the processes that stay in.
class PidFile {
 public:
  PidFile() : path_(::testing::TempDir() + std::to_string(getpid()) + "_start_up_pids") {
    (void)std::remove(path_.c_str());
  }
  ~PidFile() {
    for (const pid_t pid : pids()) (void)kill(pid, SIGKILL);
    (void)std::remove(path_.c_str());
  }
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;

  [[nodiscard]] std::string setting() const { return "QVO_TEST_PID_FILE=" + path_; }
  [[nodiscard]] std::vector<pid_t> pids() const {
    std::ifstream in(path_);
    std::vector<pid_t> out;
    for (pid_t pid = 0; in >> pid;) out.push_back(pid);
    return out;
  }

 private:
  std::string path_;
};

// The dynamic loader qvohost names as its interpreter.
std::string interpreter() {
  const testsupport::ElfBytes elf(QVOHOST_PATH);
  const Elf64_Phdr interp = elf.phdr(elf.segment(PT_INTERP));
  return elf.bytes.substr(interp.p_offset, interp.p_filesz - 1);
}

// Runs qvohost with `args` in a mount namespace of its own where /dev is an
// empty folder.
Exit without_dev(const std::vector<std::string>& args) {
  std::vector<std::string> all = {
      "-m", "sh", "-c", R"(mount -t tmpfs none /dev && exec "$@")", "sh", QVOHOST_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::run_command("/usr/bin/unshare", all, "", environment());
}

// The trial runs as qvohost, whatever its parent passed on, however it was
// started, and without /dev/null: info and check of the project's module
// pass, and nothing is said on standard error.
TEST(QvohostTrialTest, RunsWhereverQvohostRuns) {
  const std::vector<std::vector<std::string>> commands = {{"info", QVO_MODULE_PATH},
                                                          {"check", QVO_MODULE_PATH}};
  const struct {
    const char* what;
    std::function<Exit(const std::vector<std::string>&)> run;
  } ways[] = {
      {"SIGCHLD ignored (by bash, which passes it on)",
       [](const std::vector<std::string>& args) {
         std::vector<std::string> all = {"-c", R"(trap '' CHLD; exec "$0" "$@")", QVOHOST_PATH};
         all.insert(all.end(), args.begin(), args.end());
         return testsupport::run_command("/bin/bash", all, "", environment());
       }},
      {"through the dynamic loader",
       [](const std::vector<std::string>& args) {
         std::vector<std::string> all = {QVOHOST_PATH};
         all.insert(all.end(), args.begin(), args.end());
         return testsupport::run_command(interpreter(), all, "", environment());
       }},
      {"without /dev/null", without_dev},
  };
  const bool can_hide_dev = geteuid() == 0 && std::filesystem::exists("/usr/bin/unshare") &&
                            without_dev({"--help"}).exit_code == 0;
  for (const auto& way : ways) {
    if (std::string(way.what) == "without /dev/null" && !can_hide_dev) continue;
    for (const std::vector<std::string>& args : commands) {
      SCOPED_TRACE(std::string(way.what) + ", " + args.front());
      const Exit plain = qvohost(args);
      const Exit r = way.run(args);
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, plain.out);
    }
  }
}

// A process the module starts while it loads, which holds what the trial
// had open, does not hold qvohost: it still runs when qvohost has ended.
TEST(QvohostTrialTest, AProcessTheModuleStartsDoesNotHoldQvohost) {
  const PidFile pids;
  const Exit r =
      qvohost({"info", START_UP_MODULE_PATH}, {"QVO_TEST_START_UP=helper", pids.setting()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // One from the trial, one from the load that follows it.
  ASSERT_EQ(pids.pids().size(), 2U);
  for (const pid_t pid : pids.pids()) EXPECT_TRUE(running(pid)) << pid;
}

// A start-up that never returns: the trial is killed at the time limit, or
// when qvohost is.
TEST(QvohostTrialTest, AHungTrialEndsAtTheLimitAndWithQvohost) {
  {
    const PidFile pids;
    const Exit r = qvohost({"info", START_UP_MODULE_PATH},
                           {"QVO_TEST_START_UP=hang", "QVO_TRIAL_TIMEOUT=0.3", pids.setting()});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, std::string("qvohost: cannot load the module '") + START_UP_MODULE_PATH +
                         "' (from the command line): loading the module on trial did not end "
                         "within 300 ms\n");
    ASSERT_EQ(pids.pids().size(), 1U);
    EXPECT_FALSE(running(pids.pids().front()));
  }
  const PidFile pids;
  std::vector<std::string> args = {QVOHOST_PATH, "info", START_UP_MODULE_PATH};
  std::vector<std::string> env = environment({"QVO_TEST_START_UP=hang", pids.setting()});
  std::vector<char*> argv = testsupport::pointers(args);
  std::vector<char*> envp = testsupport::pointers(env);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, QVOHOST_PATH, &quiet, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&quiet);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pids.pids().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_EQ(pids.pids().size(), 1U);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_TRUE(ends_within(pids.pids().front(), std::chrono::seconds(10)));
}

TEST(QvohostTrialTest, TheTimeLimitIsANumberOfSeconds) {
  for (const char* limit : {"x", "0", "-1", "1s", "nan"}) {
    SCOPED_TRACE(limit);
    const Exit r = qvohost({"info", QVO_MODULE_PATH}, {std::string("QVO_TRIAL_TIMEOUT=") + limit});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, std::string("qvohost: $QVO_TRIAL_TIMEOUT '") + limit +
                         "' is not a number of seconds above 0\n");
  }
}

// What the module prints while it loads goes to standard error, in every
// command, and the results are those of a module that prints nothing.
TEST(QvohostTrialTest, WhatTheModulePrintsWhileLoadingStaysOutOfTheResults) {
  const std::string printed = "printed by the module while it loads\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", START_UP_MODULE_PATH},
           {"check", START_UP_MODULE_PATH},
           {"--module", START_UP_MODULE_PATH, "--version"},
           {"--module", START_UP_MODULE_PATH, "--show", "fmtc", "AB", "$CHAR2."}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const Exit quiet = qvohost(args);
    const Exit r = qvohost(args, {"QVO_TEST_START_UP=print"});
    EXPECT_EQ(r.exit_code, quiet.exit_code);
    EXPECT_EQ(r.out, quiet.out);
    EXPECT_EQ(r.err, printed + quiet.err);
  }
}

}  // namespace
}  // namespace qvohost_test
