/*
 * Tests ServiceLog, which swaps a recording routine into a Host's service slots and later puts the
 * old routines back. Each recorded call keeps the service name, its integer and pointer arguments
 * by position, and a copy of the first text it is given, as that text stood before the service
 * ran. For conversions it also keeps a copy of the request. The call then goes on either to the
 * host's own service or to the fake given to record.
 */
#include "tests/support/service_log.h"

#include <gtest/gtest.h>

#include <cstring>

namespace devhost {
namespace {

// Calls a service the way a stub does: through the routine in its slot.
template <class S, class... A>
int call(Host& host, A... a) {
  // Casts the slot to S::Fn, so the argument list is checked against the service's declared
  // signature when compiled.
  return reinterpret_cast<typename S::Fn*>(host.service(S::id))(a...);
}

TEST(ServiceLogTest, RecordsArgumentsSnapshotsAndOrder) {
  Host host;
  // Taken before the log exists, to check that the slot is restored once the log is destroyed.
  void* engine_xfrname = host.service(kSvcXfrname);
  {
    ServiceLog log(host);
    log.record<svc::Wzstrup>();  // forwards to the host's own service
    log.record<svc::Xfxbpc>([](XFREQ* r, void*) {
      std::memcpy(r->out, "out", 3);
      return 5;
    });
    log.record<svc::Xfrname>([](void*, const char*, int, int, XFINFO* info, void** h) {
      info->defw = 8;
      *h = reinterpret_cast<void*>(0x1234);
      return 0;
    });

    char name[] = "hex8";
    // The length 3 limits the service to the first three letters; the '8' needs no change.
    EXPECT_EQ(call<svc::Wzstrup>(host, name, 3), 0);
    EXPECT_STREQ(name, "HEX8");

    XFINFO info{};
    void* handle = nullptr;
    EXPECT_EQ(
        call<svc::Xfrname>(host, host.gcb()->task->xfctx, "$HEX   ", 4, int{'F'}, &info, &handle),
        0);
    EXPECT_EQ(handle, reinterpret_cast<void*>(0x1234));

    char out[3];
    XFREQ req{};
    req.in = "AB";
    req.inlen = 2;
    req.out = out;
    req.outlen = 3;
    req.ctl = 16;
    EXPECT_EQ(call<svc::Xfxbpc>(host, &req, handle), 5);
    EXPECT_EQ(std::string(out, 3), "out");

    EXPECT_EQ(log.names(), (std::vector<std::string>{"wzstrup", "xfrname", "xfxbpc"}));
    const auto calls = log.calls();
    EXPECT_EQ(calls[0].text, "hex");  // as it stood before the service ran
    EXPECT_EQ(calls[0].num(1), 3);
    // Only the 4 bytes the length argument names are kept, not the trailing blanks. The numbers
    // and pointers are indexed from the context at 0, so 'F' is argument 3 and &handle is argument
    // 5.
    EXPECT_EQ(calls[1].text, "$HEX");
    EXPECT_EQ(calls[1].num(3), 'F');
    EXPECT_EQ(calls[1].ptr<void*>(5), &handle);
    EXPECT_EQ(calls[2].text, "AB");
    EXPECT_EQ(calls[2].req.outlen, 3);
    EXPECT_EQ(calls[2].req.ctl, 16);
    EXPECT_EQ(log.count("xfrname"), 1u);
    log.clear();
    EXPECT_TRUE(log.calls().empty());
  }
  EXPECT_EQ(host.service(kSvcXfrname), engine_xfrname);
}

TEST(ServiceLogTest, NegativeIntegersAreSignExtended) {
  Host host;
  ServiceLog log(host);
  log.record<svc::Znamsuf>([](int, const char*, int, char*, int, int*) { return -1; });
  // The -2 is passed as an int, and num widens it with its sign so it reads back as -2. A negative
  // length keeps no text even though the pointer is set.
  EXPECT_EQ(call<svc::Znamsuf>(host, 3, "AB", -2, nullptr, 32, nullptr), -1);
  EXPECT_EQ(log.calls().at(0).num(2), -2);
  EXPECT_EQ(log.calls().at(0).text, "");
}

// The text kept is the first text-and-length pair a service is given, or a
// conversion's input when that is text; a number's bytes or a call without
// text keep none.
TEST(ServiceLogTest, KeepsOnlyTheTextAServiceIsGiven) {
  Host host;
  ServiceLog log(host);
  const auto answer = [](auto...) { return 0; };
  log.record<svc::Wzsxcch>(answer);
  log.record<svc::Xfxbin>(answer);
  log.record<svc::Xfxbpn>(answer);
  log.record<svc::Xfrdel>(answer);

  char dst[] = "dst";
  // Only the source pair is kept, not the destination.
  call<svc::Wzsxcch>(host, "src", 3, dst, 3, 1);
  XFREQ text{};
  text.in = "12";
  text.inlen = 2;
  call<svc::Xfxbin>(host, &text, nullptr);
  // A number input is raw bytes: its length of 8 is kept in req, but no text is.
  const int64_t value = 0x4142434445464748;
  XFREQ number{};
  number.in = &value;
  number.inlen = sizeof value;
  call<svc::Xfxbpn>(host, &number, nullptr);
  call<svc::Xfrdel>(host, nullptr, nullptr);

  std::vector<std::string> texts;
  for (const auto& c : log.calls()) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"src", "12", "", ""}));
  EXPECT_EQ(log.calls().at(2).req.inlen, 8);
}

TEST(ServiceLogTest, OneLogPerService) {
  Host host;
  ServiceLog first(host);
  first.record<svc::Xfrdel>();
  ServiceLog second(host);
  EXPECT_THROW(second.record<svc::Xfrdel>(), std::logic_error);
}

}  // namespace
}  // namespace devhost
