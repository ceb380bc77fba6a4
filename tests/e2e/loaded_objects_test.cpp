// The descriptors a module was opened through close when it is unloaded, but
// only when the dynamic loader says it is gone: one it cannot be asked about
// (no descriptor left to ask with) keeps them open, as one that stays mapped
// does, so that no name the dynamic loader knows it by can name another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "devhost/loader/loader.h"
#include "devhost/runtime/host.h"

namespace e2e {
namespace {

// Every descriptor number below a lowered limit taken, until it ends.
class NoDescriptorsLeft {
 public:
  explicit NoDescriptorsLeft(rlim_t most) {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = most;
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd = dup(STDERR_FILENO); fd >= 0; fd = dup(STDERR_FILENO)) taken_.push_back(fd);
  }
  ~NoDescriptorsLeft() {
    for (const int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &old_);
  }
  NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
  NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

 private:
  rlimit old_{};
  std::vector<int> taken_;
};

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(LoadedObjectsTest, DescriptorsCloseOnlyWhenTheModuleIsKnownToBeGone) {
  for (const bool can_ask : {true, false}) {
    SCOPED_TRACE(can_ask ? "descriptors left" : "no descriptor left");
    devhost::Host host;
    auto module = std::make_unique<devhost::Module>(QVO_MODULE_PATH, host);
    const std::string name = module->file().descriptor_path();
    const int fd = std::stoi(name.substr(name.rfind('/') + 1));
    ASSERT_LT(fd, 200);
    {
      std::unique_ptr<NoDescriptorsLeft> full;
      if (!can_ask) full = std::make_unique<NoDescriptorsLeft>(256);
      module.reset();
      EXPECT_EQ(is_open(fd), !can_ask);
    }
    if (is_open(fd)) close(fd);
  }
}

}  // namespace
}  // namespace e2e
