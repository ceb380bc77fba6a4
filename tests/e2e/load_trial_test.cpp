// A module that crashes while it loads, in the dynamic loader or in its own
// start-up code, is loaded on trial in a process of its own first: the crash
// becomes a load error, and qvohost info and check end with exit 3 instead
// of dying.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "devhost/loader/loader.h"
#include "tests/support/elf_patch.h"
#include "tests/support/run_command.h"

namespace e2e {
namespace {

using devhost::LoadError;
using Kind = LoadError::Kind;

// An address at which no module is loaded.
constexpr uint64_t kFar = uint64_t{1} << 40;

constexpr char kCrashed[] = "loading the module crashed the system loader: Segmentation fault";
// The system loader stops on some damage with its own complaint on standard
// error, which the trial process passes on, and exit status 127.
constexpr char kStopped[] = "loading the module ended the trial process with exit status 127";

using testsupport::ElfBytes;

// One field changed (two for the program-header table, which the module has
// none of), each a layout that passes the checks made before the dynamic
// loader sees the file.
const struct Damage {
  const char* what;
  const char* from;
  const char* reason;
  std::function<void(ElfBytes&)> apply;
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
     [](ElfBytes& e) { e.set_dynamic(DT_RELAENT, 1); }},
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

TEST_F(LoadTrialTest, QvohostReportsAModuleThatCrashesWhileLoading) {
  const CrashesUnhandled unhandled;
  struct Case {
    std::string what;
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {{"constructor dies", BROKEN_CRASHING_CONSTRUCTOR_PATH, kCrashed}};
  for (const Damage& d : kDamages) cases.push_back({d.what, damaged(d), d.reason});
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"info", c.path}, {"check", c.path}}) {
      SCOPED_TRACE(c.what + ", " + args.front());
      const testsupport::Exit r = testsupport::run_command(
          QVOHOST_PATH, args, "", testsupport::environment_with_module(""));
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "");
      const std::string said =
          "qvohost: cannot load the module '" + c.path + "' (from the command line): " + c.reason;
      EXPECT_TRUE(r.err.ends_with(said + "\n")) << r.err;
      EXPECT_EQ(r.err.find("qvohost:"), r.err.size() - said.size() - 1) << r.err;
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
    const std::optional<LoadError> direct = load_error(path, {});
    const std::optional<LoadError> trial = load_error(path, qvohost_probe());
    ASSERT_TRUE(direct && trial);
    EXPECT_EQ(trial->kind(), direct->kind());
    EXPECT_EQ(trial->path(), path);
    EXPECT_EQ(trial->reason(), direct->reason());
  }
  for (const char* path :
       {QVO_MODULE_PATH, BROKEN_NO_VERSION_PATH, BROKEN_WILD_VERSION_TEXT_PATH}) {
    SCOPED_TRACE(path);
    const std::optional<LoadError> trial = load_error(path, qvohost_probe());
    EXPECT_FALSE(trial) << trial->what();
  }
}

// A trial that sends `report` and ends well.
devhost::ProbeCommand reporting(const std::string& report) {
  return {{"/bin/sh", "-c", "printf '" + report + "'"}};
}

// What the trial says, or how it ends, decides the load.
TEST_F(LoadTrialTest, ATrialThatDoesNotEndWellIsALoadError) {
  const CrashesUnhandled unhandled;
  const struct {
    const char* what;
    devhost::ProbeCommand probe;
    Kind kind;
    std::string reason;
  } cases[] = {
      {"crash", qvohost_probe(), Kind::kCrashed, kCrashed},
      {"early exit",
       {{"/bin/false"}},
       Kind::kCrashed,
       "loading the module ended the trial process with exit status 1"},
      {"no trial program",
       {{"/nonexistent/qvohost", "--probe-load"}},
       Kind::kOpenFailed,
       "cannot start the trial load (/nonexistent/qvohost): No such file or directory"},
      {"a refusal", reporting("3\\nrefused on trial"), Kind::kNoEntryPoint, "refused on trial"},
      {"a refusal of no kind", reporting("99\\nrefused on trial"), Kind::kCrashed,
       "the trial load of the module sent an unreadable report"},
      {"a kind that is no number", reporting("3x\\nrefused on trial"), Kind::kCrashed,
       "the trial load of the module sent an unreadable report"},
      {"a report without a reason", reporting("3"), Kind::kCrashed,
       "the trial load of the module sent an unreadable report"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<LoadError> e = load_error(BROKEN_CRASHING_CONSTRUCTOR_PATH, c.probe);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind(), c.kind);
    EXPECT_EQ(e->reason(), c.reason);
  }
}

}  // namespace
}  // namespace e2e
