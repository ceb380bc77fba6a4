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
#include <tuple>
#include <type_traits>
#include <vector>

#include "devhost/runtime/host.h"
#include "host/records.h"
#include "host/service_list.h"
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

// One recorder type for each service of the list: svc::Wzrlchr and so on,
// with the service's identifier, name and signature.
namespace svc {

// The parameter list is already in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define QVO_RECORDED(name_, Name, vector, slot, params) \
  struct Name {                                         \
    static constexpr ServiceId id = kSvc##Name;         \
    static constexpr std::string_view name = #name_;    \
    using Fn = int params;                              \
  };
QVO_SERVICES(QVO_RECORDED)
#undef QVO_RECORDED
// NOLINTEND(bugprone-macro-parentheses)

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

inline std::string text_of(const void* p, int len) {
  return p == nullptr || len <= 0 ? std::string() : std::string(static_cast<const char*>(p), len);
}

// Where a call's text is: its first character pointer followed by an int
// length (the name given to xfrname and znamsuf, the text given to the
// others); the number of arguments when there is none.
template <class... A>
constexpr size_t text_position() {
  constexpr size_t n = sizeof...(A);
  constexpr bool chars[] = {
      (std::is_pointer_v<A> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<A>>, char>)...,
      false};
  constexpr bool ints[] = {std::is_same_v<A, int>..., false};
  for (size_t i = 0; i + 1 < n; ++i) {
    if (chars[i] && ints[i + 1]) return i;
  }
  return n;
}

// What a call of service S is given: for the four conversion services the
// request, with its input when that is text (xfxbpn's is a binary number);
// for the others the text, if any.
template <class S, class... A>
void snapshot(ServiceCall& c, A... a) {
  const std::tuple<A...> args(a...);
  if constexpr (std::is_same_v<typename S::Fn, int(XFREQ*, void*)>) {
    const XFREQ* r = std::get<0>(args);
    c.req = *r;
    if (!std::is_same_v<S, svc::Xfxbpn>) c.text = text_of(r->in, r->inlen);
  } else if constexpr (constexpr size_t k = text_position<A...>(); k < sizeof...(A)) {
    c.text = text_of(std::get<k>(args), std::get<k + 1>(args));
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
  snapshot<S>(call, a...);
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
