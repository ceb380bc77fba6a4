// A module that crashes while it loads, in the dynamic loader or in its own
// start-up code, is loaded on trial in a process of its own first: the crash
// becomes a load error, and qvohost info and check end with exit 3 instead
// of dying. The commands that load without a trial say such a crash too, and
// end with exit 3. The trial's caller believes only a trial that greeted it
// and sent the end of its load, and never blames the module for a trial
// that could not run.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The memcheck run: a test that cannot work under valgrind skips itself.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define QVO_HAS_VALGRIND_H 1
#else
#define QVO_HAS_VALGRIND_H 0
#endif

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"
#include "tests/support/elf_patch.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/run_command.h"

namespace e2e {
namespace {

using devhost::LoadError;
using Kind = LoadError::Kind;

// An address at which no module is loaded.
constexpr uint64_t kFar = uint64_t{1} << 40;

constexpr char kCrashed[] = "loading the module crashed: Segmentation fault";
// The system loader stops on some damage with its own complaint on standard
// error, which the trial process passes on, and exit status 127.
constexpr char kStopped[] =
    "loading the module ended the trial process with exit status 127 before the load was over";

using testsupport::ElfBytes;

// One field changed (two for the program-header table, which the module has
// none of), each a layout that passes the checks made before the dynamic
// loader sees the file. Without a trial, a crash is said as `crash`; where
// the dynamic loader stops with its own complaint, there is none.
const struct Damage {
  const char* what;
  const char* from;
  const char* reason;
  std::function<void(ElfBytes&)> apply;
  const char* crash = "crashed: Segmentation fault";
} kDamages[] = {
    {"packed relocations outside the loaded segments", RELR_MODULE_PATH, kCrashed,
     [](ElfBytes& e) { e.set_dynamic(DT_RELR, kFar); }},
    {"program-header table outside the loaded segments", QVO_MODULE_PATH, kCrashed,
     [](ElfBytes& e) {
       const size_t at = e.phdr_at(e.segment(PT_GNU_STACK));
       e.put(at + offsetof(Elf64_Phdr, p_type), uint32_t{PT_PHDR});
       e.put(at + offsetof(Elf64_Phdr, p_vaddr), kFar);
     }},
    {"dynamic entries past the dynamic section's file size", QVO_MODULE_PATH, kCrashed,
     [](ElfBytes& e) {
       const size_t at = e.dynamic(DT_STRTAB);
       e.put(at + offsetof(Elf64_Dyn, d_un), kFar);
       const size_t table = e.segment(PT_DYNAMIC);
       e.put(e.phdr_at(table) + offsetof(Elf64_Phdr, p_filesz),
             uint64_t{at - e.phdr(table).p_offset});
     }},
    {"a relocation that writes outside the module", QVO_MODULE_PATH, kCrashed,
     [](ElfBytes& e) {
       const size_t first = e.offset_of(e.get<Elf64_Dyn>(e.dynamic(DT_RELA)).d_un.d_ptr);
       e.put(first + offsetof(Elf64_Rela, r_offset), kFar);
     }},
    {"a relocation entry size that is no relocation's", QVO_MODULE_PATH, kStopped,
     [](ElfBytes& e) { e.set_dynamic(DT_RELAENT, 1); }, nullptr},
    {"no symbol table", QVO_MODULE_PATH, kCrashed,
     [](ElfBytes& e) { e.put(e.dynamic(DT_SYMTAB), int64_t{DT_DEBUG}); }},
};

// Files this test writes, removed when it ends.
class LoadTrialTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& p : written_) (void)std::remove(p.c_str());
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    written_.push_back(path);
    return path;
  }
  std::string damaged(const Damage& d) {
    ElfBytes elf(d.from);
    d.apply(elf);
    return write(std::to_string(&d - kDamages) + ".so", elf.bytes);
  }

 private:
  std::vector<std::string> written_;
};

// Under a sanitizer, its own handler would catch a crash in the trial and
// exit instead: the processes this test starts leave crashes to the system.
class CrashesUnhandled {
 public:
  CrashesUnhandled() {
    const char* old = std::getenv(kName);
    if (old != nullptr) old_ = old;
    const std::string options = (old_ ? *old_ + ":" : "") + "handle_segv=0:handle_sigbus=0";
    setenv(kName, options.c_str(), 1);
  }
  ~CrashesUnhandled() {
    if (old_) {
      setenv(kName, old_->c_str(), 1);
    } else {
      unsetenv(kName);
    }
  }
  CrashesUnhandled(const CrashesUnhandled&) = delete;
  CrashesUnhandled& operator=(const CrashesUnhandled&) = delete;

 private:
  static constexpr char kName[] = "ASAN_OPTIONS";
  std::optional<std::string> old_;
};

// The environment with $QVO_TEST_START_UP set to `start_up` when not empty.
std::vector<std::string> start_up_environment(const std::string& start_up) {
  std::vector<std::string> env = testsupport::environment_with_module("");
  if (!start_up.empty()) env.push_back("QVO_TEST_START_UP=" + start_up);
  return env;
}

TEST_F(LoadTrialTest, QvohostReportsAModuleThatCrashesWhileLoading) {
  const CrashesUnhandled unhandled;
  struct Case {
    std::string what;
    std::string path;
    std::string start_up;  // $QVO_TEST_START_UP
    std::string reason;    // from the trial
    const char* direct;    // what a load without a trial says, or null
  };
  std::vector<Case> cases = {
      {"constructor dies", BROKEN_CRASHING_CONSTRUCTOR_PATH, "", kCrashed,
       "crashed: Segmentation fault"},
      {"illegal instruction at start-up", START_UP_MODULE_PATH, "trap",
       "loading the module crashed: Illegal instruction", "crashed: Illegal instruction"},
      {"exit(0) at start-up", START_UP_MODULE_PATH, "exit",
       "loading the module ended the trial process with exit status 0 before the load was over",
       "ended the run: the module called exit(0)"},
  };
  for (const Damage& d : kDamages) cases.push_back({d.what, damaged(d), "", d.reason, d.crash});
  for (const Case& c : cases) {
    const std::vector<std::string> env = start_up_environment(c.start_up);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"info", c.path}, {"check", c.path}}) {
      SCOPED_TRACE(c.what + ", " + args.front());
      const testsupport::Exit r = testsupport::run_command(QVOHOST_PATH, args, "", env);
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "");
      const std::string said =
          "qvohost: cannot load the module '" + c.path + "' (from the command line): " + c.reason;
      EXPECT_TRUE(r.err.ends_with(said + "\n")) << r.err;
      EXPECT_EQ(r.err.find("qvohost:"), r.err.size() - said.size() - 1) << r.err;
    }
    if (c.direct == nullptr) continue;
    const struct {
      std::vector<std::string> args;
      std::string out;  // what qvohost printed before it loaded the module
    } direct[] = {
        {{"--module", c.path, "fmtn", "1", "F8.2"}, ""},
        {{"--module", c.path, "--version"}, "qvohost (qvowupif) " QVO_PROJECT_VERSION "\n"},
    };
    for (const auto& d : direct) {
      SCOPED_TRACE(c.what + ", " + d.args[2]);
      const testsupport::Exit r = testsupport::run_command(QVOHOST_PATH, d.args, "", env);
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, d.out);
      EXPECT_EQ(r.err, "qvohost: loading the module '" + c.path + "' " + c.direct + "\n");
    }
  }
}

// The trial command as qvohost runs it.
devhost::ProbeCommand qvohost_probe() { return {{QVOHOST_PATH, "--probe-load"}}; }

std::optional<LoadError> load_error(const std::string& path, const devhost::ProbeCommand& probe) {
  devhost::Host host;
  try {
    const devhost::Module module(path, host, probe);
    return std::nullopt;
  } catch (const LoadError& e) {
    return e;
  }
}

// A refusal found on trial is the one the load itself would give.
TEST_F(LoadTrialTest, ATrialRefusalIsTheLoadersOwn) {
  const std::string not_elf = write("not_elf.so", "not a shared object\n");
  for (const char* path :
       {BROKEN_EYECATCHER_PATH, BROKEN_WILD_TABLE_PATH, BROKEN_NULL_REGISTRATION_PATH,
        BROKEN_NO_DESCRIPTOR_PATH, NEEDS_BESIDE_PATH, not_elf.c_str()}) {
    SCOPED_TRACE(path);
    const size_t before = testsupport::open_descriptors();
    const std::optional<LoadError> direct = load_error(path, {});
    const std::optional<LoadError> trial = load_error(path, qvohost_probe());
    ASSERT_TRUE(direct && trial);
    EXPECT_EQ(trial->kind(), direct->kind());
    EXPECT_EQ(trial->path(), path);
    EXPECT_EQ(trial->reason(), direct->reason());
    EXPECT_EQ(testsupport::open_descriptors(), before)
        << "a refused load leaves no descriptor open";
  }
  for (const char* path :
       {QVO_MODULE_PATH, BROKEN_NO_VERSION_PATH, BROKEN_WILD_VERSION_TEXT_PATH}) {
    SCOPED_TRACE(path);
    const std::optional<LoadError> trial = load_error(path, qvohost_probe());
    EXPECT_FALSE(trial) << trial->what();
  }
}

// A trial run by sh: `script` after the greeting, within `limit`.
devhost::ProbeCommand greeting_then(const std::string& script,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return {{"/bin/sh", "-c", "printf 'qvohost trial 1\\n'; " + script}, limit};
}

// No trial: said as such, never the module's fault.
std::string no_trial(const std::string& why) { return "the trial load could not run: " + why; }

// What the trial says, or how it ends, decides the load. Each trial that is
// not qvohost's loads nothing; the module is whole, so that a trial believed
// by mistake lets it load.
TEST_F(LoadTrialTest, OnlyATrialThatSaysItsLoadEndedLetsTheLoadGoOn) {
  using std::chrono::milliseconds;
  const CrashesUnhandled unhandled;
  constexpr char kEarly[] =
      "loading the module ended the trial process with exit status 0 before the load was over";
  constexpr char kUnreadable[] = "the trial load of the module sent an unreadable report";
  const struct {
    const char* what;
    const char* module;
    devhost::ProbeCommand probe;
    std::optional<Kind> kind;  // none: the module loads
    std::string reason;
  } cases[] = {
      {"qvohost's trial", QVO_MODULE_PATH, qvohost_probe(), std::nullopt, ""},
      {"crash", BROKEN_CRASHING_CONSTRUCTOR_PATH, qvohost_probe(), Kind::kCrashed, kCrashed},
      {"the end", QVO_MODULE_PATH, greeting_then("printf 'loaded 0 0\\n'"), std::nullopt, ""},
      {"a refusal", QVO_MODULE_PATH, greeting_then("printf 'refused 3 16\\nrefused on trial'"),
       Kind::kNoEntryPoint, "refused on trial"},
      {"exit 0 before the end", QVO_MODULE_PATH, greeting_then("exit 0"), Kind::kCrashed, kEarly},
      {"exit 1 before the end", QVO_MODULE_PATH, greeting_then("exit 1"), Kind::kCrashed,
       "loading the module ended the trial process with exit status 1 before the load was over"},
      {"an end cut short", QVO_MODULE_PATH, greeting_then("printf 'loaded 0 9\\nab'"),
       Kind::kCrashed, kEarly},
      {"a refusal of no kind", QVO_MODULE_PATH, greeting_then("printf 'refused 99 2\\nno'"),
       Kind::kCrashed, kUnreadable},
      {"a kind that is no number", QVO_MODULE_PATH, greeting_then("printf 'refused 3x 2\\nno'"),
       Kind::kCrashed, kUnreadable},
      {"an end of no known word", QVO_MODULE_PATH, greeting_then("printf 'done 0 0\\n'"),
       Kind::kCrashed, kUnreadable},
      {"no end within the limit", QVO_MODULE_PATH,
       greeting_then("exec sleep 30", milliseconds(300)), Kind::kTimedOut,
       "loading the module on trial did not end within 300 ms"},
      // A process the trial started holds the report pipe open past the
      // limit: the end is taken as it comes, and an exit without one as soon
      // as the trial has ended, never at the pipe's end.
      {"the end, the pipe held", QVO_MODULE_PATH,
       greeting_then("sleep 5 & printf 'loaded 0 0\\n'", milliseconds(2000)), std::nullopt, ""},
      {"exit before the end, the pipe held", QVO_MODULE_PATH,
       greeting_then("sleep 5 & exit 0", milliseconds(2000)), Kind::kCrashed, kEarly},
      {"no trial program",
       QVO_MODULE_PATH,
       {{"/nonexistent/qvohost", "--probe-load"}},
       Kind::kNoTrial,
       no_trial("cannot start /nonexistent/qvohost: No such file or directory")},
      {"a program that is no trial",
       QVO_MODULE_PATH,
       {{"/bin/false"}},
       Kind::kNoTrial,
       no_trial("/bin/false ran no trial load (it exited with status 1)")},
      {"a program that says something else",
       QVO_MODULE_PATH,
       {{"/bin/sh", "-c", "printf 'qvohost trial 2\\nloaded 0 0\\n'"}},
       Kind::kNoTrial,
       no_trial("/bin/sh ran no trial load (it exited with status 0)")},
      {"no greeting within the limit",
       QVO_MODULE_PATH,
       {{"/bin/sh", "-c", "exec sleep 30"}, milliseconds(300)},
       Kind::kNoTrial,
       no_trial("/bin/sh did not start within 300 ms")},
      {"a trial that failed", QVO_MODULE_PATH, greeting_then("printf 'failed 0 9\\nno memory'"),
       Kind::kNoTrial, no_trial("the trial process failed: no memory")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LoadError> e = load_error(c.module, c.probe);
    ASSERT_EQ(e.has_value(), c.kind.has_value()) << (e ? e->what() : "loaded");
    if (!e) continue;
    EXPECT_EQ(e->kind(), *c.kind);
    EXPECT_EQ(e->reason(), c.reason);
  }
}

// A trial that cannot run is said where the caller asks, and the module is
// loaded without one.
TEST_F(LoadTrialTest, ATrialThatCannotRunIsSaidAndTheModuleLoadsDirectly) {
  std::vector<std::string> said;
  devhost::ProbeCommand probe{{"/bin/false"}};
  probe.without_trial = [&said](const std::string& why) { said.push_back(why); };
  EXPECT_FALSE(load_error(QVO_MODULE_PATH, probe));
  EXPECT_EQ(said,
            std::vector<std::string>{"/bin/false ran no trial load (it exited with status 1)"});
}

// A signal every 100 microseconds, with a handler that does not restart the
// call it interrupts: every wait of the trial's caller is cut short, often.
class FrequentSignals {
 public:
  FrequentSignals() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &before_);
    const itimerval every{{0, 100}, {0, 100}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~FrequentSignals() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before_, nullptr);
  }
  FrequentSignals(const FrequentSignals&) = delete;
  FrequentSignals& operator=(const FrequentSignals&) = delete;

 private:
  struct sigaction before_ {};
};

TEST_F(LoadTrialTest, SignalsThatInterruptTheCallerChangeNoVerdict) {
#if QVO_HAS_VALGRIND_H
  // valgrind holds signals back and delivers them at its own times, after
  // the handler is gone too: the interruptions this test needs do not happen.
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "signals are not delivered as they come under valgrind";
#endif
  const FrequentSignals signals;
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const std::optional<LoadError> whole = load_error(QVO_MODULE_PATH, qvohost_probe());
    EXPECT_FALSE(whole) << whole->what();
    const std::optional<LoadError> refused = load_error(BROKEN_EYECATCHER_PATH, qvohost_probe());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Kind::kBadEyeCatcher) << refused->what();
  }
}

// SIGCHLD ignored, as a parent may pass it on: the system takes the trial's
// exit status, and the caller cannot learn how it ended.
class ChildSignalIgnored {
 public:
  ChildSignalIgnored() { before_ = std::signal(SIGCHLD, SIG_IGN); }
  ~ChildSignalIgnored() { (void)std::signal(SIGCHLD, before_); }
  ChildSignalIgnored(const ChildSignalIgnored&) = delete;
  ChildSignalIgnored& operator=(const ChildSignalIgnored&) = delete;

 private:
  void (*before_)(int) = nullptr;
};

TEST_F(LoadTrialTest, ATrialWhoseEndCannotBeLearntIsNoVerdictOnTheModule) {
  const ChildSignalIgnored ignored;
  const std::optional<LoadError> e = load_error(QVO_MODULE_PATH, qvohost_probe());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kind(), Kind::kNoTrial);
  EXPECT_EQ(e->reason(), no_trial("cannot learn how the trial process ended: No child processes"));
}

}  // namespace
}  // namespace e2e
