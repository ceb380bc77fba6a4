// The service stubs: each clears its vector's GCB_TSSVEC byte, hands the
// service the identifier in %r11, passes register and stack arguments
// through untouched and returns the service's result as it comes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "devhost/host.h"
#include "host/exports.h"
#include "host/services.h"

extern "C" {
extern uint64_t probe_ident;
void probe_service();
// The stubs' second names.
void _wzrlchr_0_320();
void _wzstrlo_0_330();
void _wzstrup_0_331();
void _wzsxcch_4_7();
void _wzsxrch_4_39();
void _xfxbic_39_19();
void _xfxbin_39_20();
void _xfxbpc_39_21();
void _xfxbpn_39_22();
void _xfrdel_39_25();
void _xfrname_39_27();
void _znamsuf_39_192();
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
    {"wzrlchr", kSvcWzrlchr, addr(wzrlchr), addr(_wzrlchr_0_320)},
    {"wzstrlo", kSvcWzstrlo, addr(wzstrlo), addr(_wzstrlo_0_330)},
    {"wzstrup", kSvcWzstrup, addr(wzstrup), addr(_wzstrup_0_331)},
    {"wzsxcch", kSvcWzsxcch, addr(wzsxcch), addr(_wzsxcch_4_7)},
    {"wzsxrch", kSvcWzsxrch, addr(wzsxrch), addr(_wzsxrch_4_39)},
    {"xfxbic", kSvcXfxbic, addr(xfxbic), addr(_xfxbic_39_19)},
    {"xfxbin", kSvcXfxbin, addr(xfxbin), addr(_xfxbin_39_20)},
    {"xfxbpc", kSvcXfxbpc, addr(xfxbpc), addr(_xfxbpc_39_21)},
    {"xfxbpn", kSvcXfxbpn, addr(xfxbpn), addr(_xfxbpn_39_22)},
    {"xfrdel", kSvcXfrdel, addr(xfrdel), addr(_xfrdel_39_25)},
    {"xfrname", kSvcXfrname, addr(xfrname), addr(_xfrname_39_27)},
    {"znamsuf", kSvcZnamsuf, addr(znamsuf), addr(_znamsuf_39_192)},
};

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
