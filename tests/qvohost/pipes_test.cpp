// qvohost in pipelines: standard descriptors the shell closed, results that
// cannot be written and input that cannot be read, and results handed on
// while the writer of the values keeps the pipe open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"
#include "tests/qvohost/command.h"
#include "tests/support/run_command.h"

namespace qvohost_test {
namespace {

using std::chrono::steady_clock;

// Long enough for a loaded machine; a result that never comes fails the test
// when it runs out.
constexpr auto kPatience = std::chrono::seconds(20);

enum class Std { kPipe, kClosed };

// qvohost as a child process, each standard descriptor either a pipe to the
// test or closed.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::array<Std, 3>& how) {
    (void)std::signal(SIGPIPE, SIG_IGN);  // a write to a child that has exited fails instead
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::array<int, 3> theirs{-1, -1, -1};
    for (int fd = 0; fd < 3; ++fd) {
      if (how[fd] == Std::kClosed) {
        posix_spawn_file_actions_addclose(&actions, fd);
        continue;
      }
      int ends[2];
      EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
      theirs[fd] = fd == 0 ? ends[0] : ends[1];
      ours_[fd] = fd == 0 ? ends[1] : ends[0];
      posix_spawn_file_actions_adddup2(&actions, theirs[fd], fd);
    }
    std::vector<std::string> argv_text{QVOHOST_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<std::string> env = testsupport::environment_with_module("");
    std::vector<char*> argv = testsupport::pointers(argv_text);
    std::vector<char*> envp = testsupport::pointers(env);
    EXPECT_EQ(posix_spawn(&pid_, QVOHOST_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    for (const int fd : theirs) {
      if (fd >= 0) close(fd);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    for (const int fd : ours_) {
      if (fd >= 0) close(fd);
    }
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  [[nodiscard]] pid_t pid() const { return pid_; }

  void write_in(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t put = write(ours_[0], text.data(), text.size());
      if (put <= 0) return;
      text.remove_prefix(static_cast<size_t>(put));
    }
  }
  void close_in() {
    close(ours_[0]);
    ours_[0] = -1;
  }

  // What descriptor `fd` (1 or 2) gives until `count` bytes came, the pipe
  // ended or patience ran out.
  std::string read_from(int fd, size_t count) const {
    std::string got;
    const auto deadline = steady_clock::now() + kPatience;
    while (got.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
      pollfd p{.fd = ours_[fd], .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[65536];
      const ssize_t n = read(ours_[fd], buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  std::string read_all(int fd) const { return ours_[fd] < 0 ? "" : read_from(fd, SIZE_MAX); }

  // The exit code once the child ended (128 + the signal that ended it).
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = 0;
  std::array<int, 3> ours_{-1, -1, -1};
};

struct Finished {
  int exit_code;
  std::string out;
  std::string err;
};

Finished run_closed(int closed, const std::vector<std::string>& args, std::string_view input) {
  std::array<Std, 3> how{Std::kPipe, Std::kPipe, Std::kPipe};
  how[closed] = Std::kClosed;
  Child child(args, how);
  if (closed != 0) {
    child.write_in(input);
    child.close_in();
  }
  Finished r;
  r.out = closed == 1 ? "" : child.read_all(1);
  r.err = closed == 2 ? "" : child.read_all(2);
  r.exit_code = child.wait();
  return r;
}

// A closed standard input cannot be read and a closed standard output cannot
// be written: either fails the run with the system's reason. Nothing qvohost
// opens takes their place (the module as standard input would be read as
// values).
TEST(QvohostPipesTest, ClosedStandardDescriptors) {
  const std::string unread = "qvohost: cannot read standard input: Bad file descriptor\n";
  const std::string unwritten = "qvohost: cannot write the results: Bad file descriptor\n";
  const struct {
    int closed;
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {0, {"fmtn", "-", "F8."}, "", 1, "", unread},
      {0, {"readc", "-", "$CHAR"}, "", 1, "", unread},
      {0, {"fmtc", "AB", "$HEX8."}, "", 0, "4142\n", ""},  // a single value reads no input
      {1, {"fmtc", "AB", "$HEX8."}, "", 1, "", unwritten},
      {1, {"fmtc", "-", "$HEX4."}, "AB\n", 1, "", unwritten},
      {1, {"--help"}, "", 1, "", unwritten},
      {1, {"info", QVO_MODULE_PATH}, "", 1, "", unwritten},
      {1, {"check", QVO_MODULE_PATH}, "", 1, "", unwritten},
      {2, {"fmtc", "AB", "$HEX8."}, "", 0, "4142\n", ""},
      {2, {"readc", "zz", "$HEX"}, "", 1, "", ""},
      {2, {"fmtn", "-", "F8."}, "1\nx\n2\n", 1, "       1\n\n       2\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.closed) + " closed: " + c.args[0] + " " +
                 (c.args.size() > 1 ? c.args[1] : ""));
    const Finished r = run_closed(c.closed, c.args, c.input);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Waits until a descriptor of process `pid` holds the module file.
bool module_loaded(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const auto deadline = steady_clock::now() + kPatience;
  while (steady_clock::now() < deadline) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
      if (same_file(entry.path(), QVO_MODULE_PATH)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// While qvohost runs, the number of a closed standard output or error stays
// taken, by something other than the module, so that no file it opens can
// stand in for it.
TEST(QvohostPipesTest, ClosedStandardDescriptorsStayTaken) {
  for (const int closed : {1, 2}) {
    SCOPED_TRACE(closed);
    std::array<Std, 3> how{Std::kPipe, Std::kPipe, Std::kPipe};
    how[closed] = Std::kClosed;
    Child child({"fmtn", "-", "F8."}, how);
    // Loaded, it waits for the first value.
    ASSERT_TRUE(module_loaded(child.pid()));
    const std::string fds = "/proc/" + std::to_string(child.pid()) + "/fd/";
    struct stat held {};
    EXPECT_EQ(stat((fds + std::to_string(closed)).c_str(), &held), 0);
    for (int fd = 0; fd < 3; ++fd) {
      EXPECT_FALSE(same_file(fds + std::to_string(fd), QVO_MODULE_PATH)) << fd;
    }
    child.close_in();
    EXPECT_EQ(child.wait(), 0);
  }
}

// Results that cannot be written end the stream at once, though the writer
// of the values keeps the pipe open.
TEST(QvohostPipesTest, AWriteErrorEndsTheStream) {
  Child child({"fmtc", "-", "$HEX4."}, {Std::kPipe, Std::kClosed, Std::kPipe});
  child.write_in("AB\n");
  const std::string message = "qvohost: cannot write the results: Bad file descriptor\n";
  EXPECT_EQ(child.read_from(2, message.size() + 1), message);
  child.close_in();
  EXPECT_EQ(child.wait(), 1);
}

// Closes 0, 1 and 2 for its lifetime (gtest's output waits until they are back).
class StandardDescriptorsClosed {
 public:
  StandardDescriptorsClosed() {
    for (int fd = 0; fd < 3; ++fd) {
      saved_[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
      close(fd);
    }
  }
  StandardDescriptorsClosed(const StandardDescriptorsClosed&) = delete;
  StandardDescriptorsClosed& operator=(const StandardDescriptorsClosed&) = delete;
  ~StandardDescriptorsClosed() {
    for (int fd = 0; fd < 3; ++fd) {
      dup2(saved_[fd], fd);
      close(saved_[fd]);
    }
  }

 private:
  std::array<int, 3> saved_{};
};

// The loader, in any host, keeps the module file off the numbers of closed
// standard descriptors.
TEST(QvohostPipesTest, LoaderLeavesClosedStandardDescriptorsClosed) {
  std::array<bool, 3> taken{};
  {
    const StandardDescriptorsClosed closed;
    devhost::Host host;
    const devhost::Module module(QVO_MODULE_PATH, host);
    for (int fd = 0; fd < 3; ++fd) taken[fd] = fcntl(fd, F_GETFD) != -1;
  }
  for (int fd = 0; fd < 3; ++fd) EXPECT_FALSE(taken[fd]) << fd;
}

// A writer that sends a value and waits for its result (a co-process, or a
// log followed as it grows) gets each result before it sends the next value.
TEST(QvohostPipesTest, EachResultComesBeforeTheNextValue) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> steps;  // value written, result read
    int exit_code;
  } cases[] = {
      {{"fmtn", "-", "10.2"},
       {{"1.5\n", "      1.50\n"},
        {"-2.25\r\n", "     -2.25\n"},
        {"x\n", "\n"},
        {"7\n", "      7.00\n"}},
       1},
      {{"-z", "fmtc", "-", "$HEX4."},
       {{std::string("AB\0", 3), std::string("4142\0", 5)},
        {std::string("\n\0", 2), std::string("0A\0", 3)}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Child child(c.args, {Std::kPipe, Std::kPipe, Std::kPipe});
    for (const auto& [value, result] : c.steps) {
      child.write_in(value);
      const std::string got = child.read_from(1, result.size());
      EXPECT_EQ(got, result);
      if (got != result) break;
    }
    child.close_in();
    EXPECT_EQ(child.read_all(1), "");
    EXPECT_EQ(child.wait(), c.exit_code);
  }
}

// Through a pipe that hands the values over in pieces that split them, the
// results are those of the same values read from a file.
TEST(QvohostPipesTest, ValuesSplitAcrossPipeReads) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input += std::to_string(i * 7 - 500000) + ".25\n";
  const testsupport::Exit from_file = testsupport::run_command(
      QVOHOST_PATH, {"fmtn", "-", "12.1"}, input, testsupport::environment_with_module(""));
  ASSERT_EQ(from_file.exit_code, 0);

  Child child({"fmtn", "-", "12.1"}, {Std::kPipe, Std::kPipe, Std::kPipe});
  std::thread writer([&child, &input] {
    for (size_t at = 0; at < input.size(); at += 4097) {
      child.write_in(std::string_view(input).substr(at, 4097));
    }
    child.close_in();
  });
  const std::string out = child.read_all(1);
  writer.join();
  EXPECT_EQ(out, from_file.out);
  EXPECT_EQ(child.wait(), 0);
}

// Results that cannot be written and standard input that cannot be read fail
// the run; neither may pass for success.
TEST(QvohostTest, UnwritableOutputAndUnreadableInputFail) {
  const std::string full = "qvohost: cannot write the results: No space left on device\n";
  const struct {
    std::vector<std::string> args;
    std::string input;
    testsupport::Redirect redirect;
    std::string err;
  } cases[] = {
      {{"fmtc", "AB", "$HEX8."}, "", {"", "/dev/full"}, full},
      {{"readn", "1", "F8."}, "", {"", "/dev/full"}, full},
      {{"--help"}, "", {"", "/dev/full"}, full},
      {{"--version"}, "", {"", "/dev/full"}, full},
      {{"info", QVO_MODULE_PATH}, "", {"", "/dev/full"}, full},
      {{"fmtc", "-", "$HEX4."}, "AB\n", {"", "/dev/full"}, full},
      {{"fmtn", "-", "F8.2"},
       "",
       {"/", ""},
       "qvohost: cannot read standard input: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Process r = testsupport::run_command(
        QVOHOST_PATH, c.args, c.input, testsupport::environment_with_module(""), c.redirect);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace qvohost_test
