// What loading needs from the system around it: /proc, through which the
// dynamic loader opens the checked file, and the libraries a module needs,
// which "$ORIGIN" in its run path cannot find for a module loaded that way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

using testsupport::Exit;

constexpr char kNeedsProc[] = "loading a module needs /proc, which is not mounted";

// Runs `script` under sh in a mount namespace of its own where /proc is an
// empty folder, with the arguments after it as $1, $2 and so on.
Exit without_proc(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-m", "sh", "-c", "mount -t tmpfs none /proc && " + script, "sh"};
  all.insert(all.end(), args.begin(), args.end());
  return testsupport::run_command("/usr/bin/unshare", all, "",
                                  testsupport::environment_with_module(""));
}

// The machine must let this test hide /proc: root, and mount namespaces
// allowed; and qvohost must run without it, which a sanitizer's runtime does not.
std::string why_proc_cannot_be_hidden() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "a sanitizer's runtime needs /proc";
#endif
  if (geteuid() != 0) return "hiding /proc takes root";
  if (!fs::exists("/usr/bin/unshare")) return "no /usr/bin/unshare";
  const Exit probe = without_proc("test ! -e /proc/self", {});
  if (probe.exit_code != 0) return "no mount namespace here: " + probe.err;
  return "";
}

TEST(LoadEnvironmentTest, WithoutProcQvohostSaysWhatIsMissingAndWhere) {
  if (const std::string why = why_proc_cannot_be_hidden(); !why.empty()) GTEST_SKIP() << why;
  std::string folder = ::testing::TempDir() + "no-proc-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  // A module in the current folder must not be taken for one beside the command.
  fs::copy_file(QVO_MODULE_PATH, folder + "/qvowupif.so");
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"module beside the command",
       {"fmtn", "1", "F8.2"},
       std::string("qvohost: cannot load the module (looked for beside the command, whose folder "
                   "is unknown without /proc): ") +
           kNeedsProc + "\n"},
      {"module named",
       {"--module", QVO_MODULE_PATH, "fmtn", "1", "F8.2"},
       std::string("qvohost: cannot load the module '") + QVO_MODULE_PATH + "'" +
           " (from the command line): " + kNeedsProc + "\n"},
      {"info",
       {"info", QVO_MODULE_PATH},
       std::string("qvohost: cannot load the module '") + QVO_MODULE_PATH + "'" +
           " (from the command line): " + kNeedsProc + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {folder, QVOHOST_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Exit r = without_proc(R"(cd "$1" && shift && exec "$@")", args);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  fs::remove_all(folder);
}

// The module's run path is "$ORIGIN", and the library it needs lies beside it.
TEST(LoadEnvironmentTest, AModuleThatNeedsALibraryBesideItSaysWhyItIsNotFound) {
  const std::string folder = fs::path(NEEDS_BESIDE_PATH).parent_path();
  ASSERT_TRUE(fs::exists(folder + "/libbeside_library.so"));
  std::vector<std::string> plain = testsupport::environment_with_module("");
  std::vector<std::string> with_path = plain;
  with_path.push_back("LD_LIBRARY_PATH=" + folder);

  const Exit refused =
      testsupport::run_command(QVOHOST_PATH, {"info", NEEDS_BESIDE_PATH}, "", plain);
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_EQ(refused.err,
            std::string("qvohost: cannot load the module '") + NEEDS_BESIDE_PATH + "'" +
                " (from the command line): the dynamic loader refused it: libbeside_library.so: "
                "cannot open shared object file: No such file or directory (its run path "
                "\"$ORIGIN\" cannot name the module's folder: loaded through its open file, the "
                "module's $ORIGIN is /proc/self/fd; put the libraries it needs on the library "
                "path, LD_LIBRARY_PATH)\n");

  const Exit loaded =
      testsupport::run_command(QVOHOST_PATH, {"info", NEEDS_BESIDE_PATH}, "", with_path);
  EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
  EXPECT_NE(loaded.out.find("'QVO_Image_Information='"), std::string::npos);
}

}  // namespace
}  // namespace e2e
