// The service stubs: each clears its vector's GCB_TSSVEC byte, hands the
// service the identifier in %r11, passes register and stack arguments
// through untouched and returns the service's result as it comes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "devhost/runtime/host.h"
#include "host/service_list.h"
#include "host/services.h"
#include "module/exports.h"

extern "C" {
extern uint64_t probe_ident;
void probe_service();
// The stubs' second names, _<name>_<vector>_<slot>.
#define QVO_SECOND_NAME(name, Name, vector, slot, params) void _##name##_##vector##_##slot();
QVO_SERVICES(QVO_SECOND_NAME)
#undef QVO_SECOND_NAME
}

namespace {

std::array<uint64_t, 8> g_args;
int g_calls = 0;

// Eight integer arguments: six in registers, two on the stack.
using Wide = int64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t,
                         uint64_t);

}  // namespace

extern "C" int64_t probe_target(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                                uint64_t f, uint64_t g, uint64_t h) {
  g_args = {a, b, c, d, e, f, g, h};
  ++g_calls;
  return static_cast<int64_t>(0x8000000100000002ull);
}

namespace {

struct StubCase {
  const char* name;
  ServiceId id;
  void* plain;
  void* underscored;
};

template <class F>
void* addr(F* f) {
  return reinterpret_cast<void*>(f);
}

const StubCase kStubs[] = {
#define QVO_STUB_CASE(name, Name, vector, slot, params) \
  {#name, kSvc##Name, addr(name), addr(_##name##_##vector##_##slot)},
    QVO_SERVICES(QVO_STUB_CASE)
#undef QVO_STUB_CASE
};

// Two services in one slot would reach one routine; a slot outside the range
// a host provides would reach none.
TEST(Stubs, EachHasASlotOfItsOwnThatAHostProvides) {
  for (const auto& stub : kStubs) {
    SCOPED_TRACE(stub.name);
    EXPECT_TRUE(stub.id.vector >= 0 && stub.id.vector < kSvcVectors) << stub.id.vector;
    EXPECT_TRUE(stub.id.slot >= 0 && stub.id.slot < kSvcSlots) << stub.id.slot;
    for (const auto& other : kStubs) {
      if (&other == &stub) continue;
      EXPECT_NE(service_ident(other.id), service_ident(stub.id)) << "also " << other.name;
    }
  }
}

TEST(Stubs, EachReachesItsSlotWithArgumentsIdentifierAndResult) {
  devhost::Host host;
  v_global_gcb_anchor = host.gcb();
  for (const auto& stub : kStubs) {
    SCOPED_TRACE(stub.name);
    EXPECT_EQ(stub.plain, stub.underscored) << "both names are one body";
    void* old = host.set_service(stub.id, addr(probe_service));
    host.fill_tssvec(0xFF);
    probe_ident = 0;
    g_calls = 0;
    const std::array<uint64_t, 8> sent = {
        0x1111111111111111, 0x2222222222222222, 0x3333333333333333, 0x4444444444444444,
        0x5555555555555555, 0x6666666666666666, 0x7777777777777777, 0x8888888888888888};
    const int64_t result = reinterpret_cast<Wide>(stub.plain)(sent[0], sent[1], sent[2], sent[3],
                                                              sent[4], sent[5], sent[6], sent[7]);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_args, sent);
    EXPECT_EQ(result, static_cast<int64_t>(0x8000000100000002ull));
    EXPECT_EQ(probe_ident, service_ident(stub.id));
    for (int v = 0; v < kSvcVectors; ++v) {
      EXPECT_EQ(host.tssvec(v), v == stub.id.vector ? 0 : 0xFF) << "vector " << v;
    }
    host.set_service(stub.id, old);
  }
}

}  // namespace
