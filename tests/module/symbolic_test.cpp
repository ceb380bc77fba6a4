// The module binds its own references to its own definitions: a host that
// exports routines named like the module's (here min and vzmp) never sees
// the module call them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"
#include "host/image.h"

namespace {
int g_host_min_calls = 0;
int g_host_vzmp_calls = 0;
}  // namespace

// Exported from this executable (it is linked with exported symbols).
extern "C" __attribute__((visibility("default"), used)) int min(int a, int b) {
  ++g_host_min_calls;
  return a < b ? a : b;
}
extern "C" __attribute__((visibility("default"), used)) void vzmp(const void* /*src*/,
                                                                  int /*srclen*/, void* /*dst*/,
                                                                  int /*dstlen*/) {
  ++g_host_vzmp_calls;
}

namespace {

TEST(SymbolicBinding, ModuleNeverCallsTheHostsLikeNamedRoutines) {
  void* lib = dlopen(QVO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Main = void* (*)(GCB*, void*);
  auto mcn_main = reinterpret_cast<Main>(dlsym(lib, "mcn_main"));
  ASSERT_NE(mcn_main, nullptr);

  devhost::Host host;
  auto* info = static_cast<MCNINFO*>(mcn_main(host.gcb(), host.pidb()));
  const auto* entry = static_cast<const PCNENTRY*>(info->pcns[0]);
  auto* table = static_cast<FNCTAB*>(entry->routine());
  ASSERT_NE(table, nullptr);
  using Text = int (*)(FNCCALL*, RETSTG*);
  using Number = int (*)(FNCCALL*, double*);

  devhost::ResultArea area(devhost::Pooled{});
  devhost::Call put;
  put.text_value("AB").name(" $hex8.-r");  // trims, moves the name with vzmp
  EXPECT_EQ(reinterpret_cast<Text>(table->fncput_c)(put.get(), area.record()), 0);
  EXPECT_EQ(area.text(), "4142");

  devhost::Call read;
  read.text_value("ABCDEF").name("$CHAR3.");  // windows with min
  EXPECT_EQ(reinterpret_cast<Text>(table->fncinpc)(read.get(), area.record()), 0);
  EXPECT_EQ(area.text(), "ABC");

  devhost::Call number;
  number.text_value("12").name("5.");  // short source: a blank-filled copy with vzmp
  double value = 0;
  EXPECT_EQ(reinterpret_cast<Number>(table->fncinpn)(number.get(), &value), 0);
  EXPECT_EQ(value, 12.0);

  EXPECT_EQ(g_host_min_calls, 0);
  EXPECT_EQ(g_host_vzmp_calls, 0);
  dlclose(lib);
}

}  // namespace
