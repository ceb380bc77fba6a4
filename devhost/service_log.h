// Recording doubles for host services.
//
// A ServiceLog replaces the routine in chosen service slots with a recorder:
// each call is appended to the log (service name, arguments widened to 64 bits,
// and a snapshot of the text and request it was given) and then answered by a
// function the test supplies, or by the routine that was installed before.
// The log puts the old routines back when it dies.
//
//   devhost::ServiceLog log(host);
//   log.record<devhost::svc::Xfrname>();              // record, let the engine answer
//   log.record<devhost::svc::Xfxbpc>([](XFREQ* r, void*) {
//     std::memcpy(r->out, "abc", 3);                  // scripted answer
//     return 0;
//   });
//   log.record<devhost::svc::Xfrdel>();
//   ... call the module ...
//   EXPECT_EQ(log.names(), (std::vector<std::string>{"xfrname", "xfxbpc", "xfrdel"}));
//   EXPECT_EQ(log.calls()[0].text, "$HEX");
//
// Recorders are process-wide (one per service): at most one live log may
// record a given service. Appending takes a lock, so module calls on several
// threads can be recorded; read the log once they are done.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "devhost/host.h"
#include "host/records.h"
#include "host/services.h"

namespace devhost {

struct ServiceCall {
  std::string_view name;
  ServiceId id{};
  std::vector<uint64_t> args;  // pointers as addresses, integers sign-extended
  std::string text;            // the text the service was given, as it stood at the call
  XFREQ req{};                 // the request, as it stood at the call (xfx services only)

  [[nodiscard]] int64_t num(size_t i) const { return static_cast<int64_t>(args.at(i)); }
  template <class T>
  [[nodiscard]] T* ptr(size_t i) const {
    return reinterpret_cast<T*>(
        static_cast<uintptr_t>(args.at(i)));  // NOLINT(performance-no-int-to-ptr)
  }
};

// The twelve services: slot, name, signature, and what of the arguments to snapshot.
namespace svc {

inline std::string text_of(const void* p, int len) {
  return p == nullptr || len <= 0 ? std::string() : std::string(static_cast<const char*>(p), len);
}

struct Wzrlchr {
  static constexpr ServiceId id = kSvcWzrlchr;
  static constexpr std::string_view name = "wzrlchr";
  using Fn = int(const char*, int, int, int*, int64_t*);
  static void snapshot(ServiceCall& c, const char* t, int len, int /*zero*/, int* /*count*/,
                       int64_t* /*value*/) {
    c.text = text_of(t, len);
  }
};
struct Wzstrlo {
  static constexpr ServiceId id = kSvcWzstrlo;
  static constexpr std::string_view name = "wzstrlo";
  using Fn = int(char*, int);
  static void snapshot(ServiceCall& c, char* b, int len) { c.text = text_of(b, len); }
};
struct Wzstrup {
  static constexpr ServiceId id = kSvcWzstrup;
  static constexpr std::string_view name = "wzstrup";
  using Fn = int(char*, int);
  static void snapshot(ServiceCall& c, char* b, int len) { c.text = text_of(b, len); }
};
struct Wzsxcch {
  static constexpr ServiceId id = kSvcWzsxcch;
  static constexpr std::string_view name = "wzsxcch";
  using Fn = int(const char*, int, char*, int, int);
  static void snapshot(ServiceCall& c, const char* s, int len, char* /*dst*/, int /*dstlen*/,
                       int /*one*/) {
    c.text = text_of(s, len);
  }
};
struct Wzsxrch {
  static constexpr ServiceId id = kSvcWzsxrch;
  static constexpr std::string_view name = "wzsxrch";
  using Fn = int(const char*, int, char*, int, int);
  static void snapshot(ServiceCall& c, const char* s, int len, char* /*dst*/, int /*dstlen*/,
                       int /*one*/) {
    c.text = text_of(s, len);
  }
};

// The four conversion services: the request, and the input text for text inputs.
template <bool kTextInput>
struct Conversion {
  using Fn = int(XFREQ*, void*);
  static void snapshot(ServiceCall& c, XFREQ* r, void* /*handle*/) {
    c.req = *r;
    if (kTextInput) c.text = text_of(r->in, r->inlen);
  }
};
struct Xfxbic : Conversion<true> {
  static constexpr ServiceId id = kSvcXfxbic;
  static constexpr std::string_view name = "xfxbic";
};
struct Xfxbin : Conversion<true> {
  static constexpr ServiceId id = kSvcXfxbin;
  static constexpr std::string_view name = "xfxbin";
};
struct Xfxbpc : Conversion<true> {
  static constexpr ServiceId id = kSvcXfxbpc;
  static constexpr std::string_view name = "xfxbpc";
};
struct Xfxbpn : Conversion<false> {
  static constexpr ServiceId id = kSvcXfxbpn;
  static constexpr std::string_view name = "xfxbpn";
};
struct Xfrdel {
  static constexpr ServiceId id = kSvcXfrdel;
  static constexpr std::string_view name = "xfrdel";
  using Fn = int(void*, void*);
  static void snapshot(ServiceCall& /*c*/, void* /*xfctx*/, void* /*handle*/) {}
};
struct Xfrname {
  static constexpr ServiceId id = kSvcXfrname;
  static constexpr std::string_view name = "xfrname";
  using Fn = int(void*, const char*, int, int, XFINFO*, void**);
  static void snapshot(ServiceCall& c, void* /*xfctx*/, const char* n, int len, int /*kind*/,
                       XFINFO* /*info*/, void** /*handle*/) {
    c.text = text_of(n, len);
  }
};
struct Znamsuf {
  static constexpr ServiceId id = kSvcZnamsuf;
  static constexpr std::string_view name = "znamsuf";
  using Fn = int(int, const char*, int, char*, int, int*);
  static void snapshot(ServiceCall& c, int /*mode*/, const char* n, int len, char* /*base*/,
                       int /*baselen*/, int* /*width*/) {
    c.text = text_of(n, len);
  }
};

}  // namespace svc

class ServiceLog;

namespace detail {

template <class T>
uint64_t widen(T v) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(v);
  } else {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
  }
}

template <class S, class Fn = typename S::Fn>
struct Recorder;

template <class S, class R, class... A>
struct Recorder<S, R(A...)> {
  static inline ServiceLog* log = nullptr;
  static inline std::function<R(A...)> answer;
  static R entry(A... a);
};

}  // namespace detail

class ServiceLog {
 public:
  explicit ServiceLog(Host& host) : host_(host) {}
  ~ServiceLog();
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  // Records service S and answers with the routine that was installed before.
  template <class S>
  void record() {
    auto* before = reinterpret_cast<typename S::Fn*>(host_.service(S::id));
    record<S>(std::function<typename S::Fn>(before));
  }
  // Records service S and answers with `answer`.
  template <class S>
  void record(std::function<typename S::Fn> answer);

  [[nodiscard]] std::vector<ServiceCall> calls() const;
  // The names of the services called, in order.
  [[nodiscard]] std::vector<std::string> names() const;
  [[nodiscard]] size_t count(std::string_view name) const;
  void clear();

  void append(ServiceCall call);

 private:
  struct Restore {
    ServiceId id;
    void* routine;
    std::function<void()> detach;
  };

  Host& host_;
  std::vector<Restore> restores_;
  mutable std::mutex mutex_;
  std::vector<ServiceCall> calls_;
};

template <class S, class R, class... A>
R detail::Recorder<S, R(A...)>::entry(A... a) {
  ServiceCall call;
  call.name = S::name;
  call.id = S::id;
  call.args = {widen(a)...};
  S::snapshot(call, a...);
  log->append(std::move(call));
  return answer(a...);
}

template <class S>
void ServiceLog::record(std::function<typename S::Fn> answer) {
  using Rec = detail::Recorder<S>;
  if (Rec::log != nullptr && Rec::log != this) {
    throw std::logic_error("another ServiceLog already records " + std::string(S::name));
  }
  Rec::log = this;
  Rec::answer = std::move(answer);
  void* old = host_.set_service(S::id, &Rec::entry);
  if (old == reinterpret_cast<void*>(&Rec::entry)) return;  // recorded already: keep first restore
  restores_.push_back({S::id, old, [] {
                         Rec::log = nullptr;
                         Rec::answer = nullptr;
                       }});
}

}  // namespace devhost
