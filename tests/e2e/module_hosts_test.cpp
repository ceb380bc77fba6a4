// One module file serves one Host at a time: Modules of one Host share the
// loaded file, a Module of it for another Host is refused while they hold it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"
#include "tests/support/module_calls.h"

namespace e2e {
namespace {

using devhost::LoadError;

using testsupport::format_sample;
using testsupport::served_gcb;

TEST(ModuleHostsTest, ModulesOfOneHostShareTheLoadedFile) {
  devhost::Host host;
  const devhost::Module first(QVO_MODULE_PATH, host);
  const devhost::Module second(QVO_MODULE_PATH, host);
  EXPECT_EQ(&first.image(), &second.image());
  EXPECT_EQ(served_gcb(second), host.gcb());
  EXPECT_EQ(format_sample(first), "    1.50");
  EXPECT_EQ(format_sample(second), "    1.50");
}

TEST(ModuleHostsTest, AnotherHostWaitsUntilTheFileIsLetGo) {
  const std::string copy = ::testing::TempDir() + std::to_string(getpid()) + "_copy_of_module.so";
  std::filesystem::copy_file(QVO_MODULE_PATH, copy,
                             std::filesystem::copy_options::overwrite_existing);
  devhost::Host host;
  auto module = std::make_unique<devhost::Module>(QVO_MODULE_PATH, host);
  for (const char* attempt : {"first", "second"}) {
    SCOPED_TRACE(attempt);
    devhost::Host other;
    try {
      const devhost::Module refused(QVO_MODULE_PATH, other);
      ADD_FAILURE() << "loaded for another host";
    } catch (const LoadError& e) {
      EXPECT_EQ(e.kind(), LoadError::Kind::kServesAnotherHost);
      EXPECT_EQ(e.reason(),
                "it is loaded for another host, and one module file serves one host at a time "
                "(a copy of the file can serve this one)");
    }
    const devhost::Module own(copy, other);
    EXPECT_EQ(served_gcb(own), other.gcb());
    EXPECT_EQ(format_sample(own), "    1.50");
  }
  // The other hosts are gone; the module still serves its own.
  EXPECT_EQ(served_gcb(*module), host.gcb());
  EXPECT_EQ(format_sample(*module), "    1.50");

  module.reset();
  devhost::Host next;
  const devhost::Module again(QVO_MODULE_PATH, next);
  EXPECT_EQ(served_gcb(again), next.gcb());
  EXPECT_EQ(format_sample(again), "    1.50");
  (void)std::remove(copy.c_str());
}

// A load that fails after the file was taken for its host lets it go.
TEST(ModuleHostsTest, AFailedLoadLetsTheFileGo) {
  {
    devhost::Host host;
    host.modpool().fail_next(1);
    EXPECT_THROW(devhost::Module(QVO_MODULE_PATH, host), LoadError);
  }
  devhost::Host next;
  const devhost::Module module(QVO_MODULE_PATH, next);
  EXPECT_EQ(served_gcb(module), next.gcb());
}

}  // namespace
}  // namespace e2e
