// Fuzzes the format-specification parser through the stand-in host. The
// name is resolved either by the host's real engine or by a permissive
// double that accepts any name and reports attributes taken from the input,
// so that every width and decimals test is reached. The name text lies in a
// heap block of exactly its length and the name buffer in one of 43 bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "devhost/engine/engine.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "fuzz/fuzz_support.h"
#include "host/services.h"
#include "module/exports.h"

namespace {

using fuzz::check;

// Size of the name buffer handed to fnzgarg, and the longest length check_result allows xfrname to
// receive.
constexpr int kNameLen = 43;
// Lets the name argument run well past the 43-byte buffer.
constexpr int kMaxName = 200;

// What the resolver was asked and what it answered, for the checks.
struct Resolver {
  // Chooses the double over the engine. answer is 2 one time in eight, so the double can also
  // refuse a name.
  bool permissive = false;
  int answer = 0;  // the permissive double's result
  XFINFO attributes{};
  int calls = 0;
  // result and len record the last answer and the length handed in. handed and handle are copied
  // only when result is 0, so check_result compares the parser's outputs with what was actually
  // given.
  int result = -1;
  int len = -1;
  XFINFO handed{};
  void* handle = nullptr;
};

Resolver resolver;
// Only its address is used, as a distinct non-null handle; its value is never read.
char permissive_handle;

// On a nonzero answer the double writes neither info nor handle.
int resolve(void* xfctx, const char* name, int len, int kind, XFINFO* info, void** handle) {
  ++resolver.calls;
  resolver.len = len;
  if (resolver.permissive) {
    resolver.result = resolver.answer;
    if (resolver.answer == 0) {
      *info = resolver.attributes;
      *handle = &permissive_handle;
    }
  } else {
    resolver.result = devhost::engine::svc_xfrname(xfctx, name, len, kind, info, handle);
  }
  if (resolver.result == 0) {
    resolver.handed = *info;
    resolver.handle = *handle;
  }
  return resolver.result;
}

// Built once and never deleted; resolve is installed before mcn_main is called.
devhost::Host& host() {
  static devhost::Host* h = [] {
    auto* made = new devhost::Host();
    made->set_service(kSvcXfrname, &resolve);
    mcn_main(made->gcb(), made->pidb());
    return made;
  }();
  return *h;
}

int16_t small(FuzzedDataProvider& in, int lo, int hi) {
  return static_cast<int16_t>(in.ConsumeIntegralInRange<int>(lo, hi));
}

// Attributes either raw or near the values real formats have.
XFINFO attributes(FuzzedDataProvider& in) {
  // One time in four all fields are raw 16-bit values, including negatives and maxw below minw.
  XFINFO a{};
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    a.minw = in.ConsumeIntegral<int16_t>();
    a.maxw = in.ConsumeIntegral<int16_t>();
    a.defw = in.ConsumeIntegral<int16_t>();
    a.mind = in.ConsumeIntegral<int16_t>();
    a.maxd = in.ConsumeIntegral<int16_t>();
    a.defd = in.ConsumeIntegral<int16_t>();
    a.flags = in.ConsumeIntegral<uint16_t>();
    return a;
  }
  a.minw = small(in, -2, 8);
  // maxw is either near minw..64 or 32766..32767. Only 32767 lets check_result accept a width
  // above 32767, so maxw 32767 with width 40000 passes.
  a.maxw = in.ConsumeBool() ? small(in, a.minw - 2, 64) : small(in, 32766, 32767);
  a.defw = in.ConsumeBool() ? int16_t{-1} : small(in, -2, 70);
  a.mind = small(in, -2, 2);
  a.maxd = small(in, a.mind - 1, 31);
  a.defd = in.ConsumeBool() ? int16_t{-1} : small(in, -2, 33);
  // 0x200 is the bit check_result requires when an F kind's decimals exceed its width.
  a.flags = in.ConsumeBool() ? 0x200 : 0;
  return a;
}

// The int a width or decimals argument stands for, or -1 when it counts as not given.
int argument_value(const double* value) {
  // Null, NaN or 3e9 give -1. 7.9 truncates to 7, and -5.7 gives -5, which callers also treat as
  // not given because only values of 0 or more must win.
  if (value == nullptr || std::isnan(*value) || std::fabs(*value) > 2147483647.0) return -1;
  return static_cast<int>(*value);
}

// Compares the seven bytes after a leading '$' with blank-padded keys. A match such as "$HEX   "
// lets a successful parse leave the width at -1.
bool is_value_width_key(const char* name) {
  static constexpr std::array<const char*, 6> kKeys = {"F      ", "CHAR   ", "HEX    ",
                                                       "OCTAL  ", "BINARY ", "BASE64X"};
  return name[0] == '$' && std::any_of(kKeys.begin(), kKeys.end(), [name](const char* key) {
           return std::memcmp(name + 1, key, 7) == 0;
         });
}

struct Input {
  int kind;
  int numeric;
  bool notask;
  int nargs;
  bool name_given;
  std::string name;  // the argument's bytes
  const double* width;
  const double* decimals;
};

// The alignment letter the name argument asks for: the byte after its first "-".
char expected_align(const Input& in) {
  // 'n' when no name counts. "ABC-R" gives 'R'; "ABC-" gives 'n'.
  if (in.nargs < 2 || !in.name_given) return 'n';
  const size_t dash = in.name.find('-');
  if (dash == std::string::npos || dash + 1 >= in.name.size()) return 'n';
  return in.name[dash + 1];
}

bool starts_with_dollar(const Input& in) {
  if (in.nargs < 2 || !in.name_given) return false;
  // Leading blanks are skipped, so "  $X" counts as starting with '$'.
  const size_t first = in.name.find_first_not_of(' ');
  return first != std::string::npos && in.name[first] == '$';
}

std::string describe(const Input& in, int r, int w, int d) {
  return "kind " + std::string(1, static_cast<char>(in.kind)) + " numeric " +
         std::to_string(in.numeric) + " nargs " + std::to_string(in.nargs) + " name " +
         (in.name_given ? fuzz::hex(in.name.data(), in.name.size()) : "(null)") + " result " +
         std::to_string(r) + " width " + std::to_string(w) + " decimals " + std::to_string(d) +
         " resolver " + (resolver.permissive ? "double" : "engine") + " calls " +
         std::to_string(resolver.calls) + " answered " + std::to_string(resolver.result);
}

void check_result(const Input& in, const char* name, int r, int w, int d, char align,
                  void* handle) {
  const std::string detail = describe(in, r, w, d);
  // Generic rules hold for every result. No task, or a numeric kind with a '$' name, must give 1
  // before the resolver runs; 2 and 3 need the matching argument and a resolved name.
  check(r >= 0 && r <= 3, "parser result outside 0..3", detail);
  check(align == expected_align(in), "alignment letter", detail);
  check(resolver.calls <= 1, "xfrname called more than once", detail);
  check(resolver.calls == 0 || (resolver.len >= 0 && resolver.len <= kNameLen),
        "name length handed to xfrname outside 0..43", detail);
  if (in.notask) check(r == 1 && resolver.calls == 0, "no task: expected 1 before xfrname", detail);
  if (in.numeric != 0 && starts_with_dollar(in)) {
    check(r == 1 && resolver.calls == 0, "numeric name with $: expected 1 before xfrname", detail);
  }
  if (r == 2) check(in.nargs >= 3 && resolver.result == 0, "width refused wrongly", detail);
  if (r == 3) check(in.nargs == 4 && resolver.result == 0, "decimals refused wrongly", detail);
  if (r != 0) return;

  check(resolver.calls == 1 && resolver.result == 0, "success without a resolved name", detail);
  check(handle == resolver.handle, "handle slot does not hold the resolved handle", detail);
  const XFINFO& a = resolver.handed;
  // A successful parse may leave the width at -1 only when the format has no default width or the
  // name is a value-width key.
  if (w == -1) {
    check(a.defw == -1 || is_value_width_key(name), "width left unset", detail);
  } else {
    check((a.maxw == 32767 && w > 32767) || (w >= a.minw && w <= a.maxw), "width out of range",
          detail);
  }
  check(d >= a.mind && d <= a.maxd, "decimals out of range", detail);
  if (in.kind == 'F' && w != -1 && d > w) {
    check((a.flags & 0x200) != 0, "format decimals above the width", detail);
  }
  // Absent or negative arguments give -1, so the resulting width or decimals is not compared with
  // them.
  const int wa = in.nargs >= 3 ? argument_value(in.width) : -1;
  if (wa >= 0) check(w == wa, "a width argument of 0 or more did not win", detail);
  const int da = in.nargs == 4 ? argument_value(in.decimals) : -1;
  if (da >= 0) check(d == da, "a decimals argument of 0 or more did not win", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  devhost::Host& h = host();
  // Reset per input, since resolve records into this global.
  resolver = Resolver{};
  resolver.permissive = fdp.ConsumeBool();
  resolver.answer = fdp.ConsumeIntegralInRange<int>(0, 7) == 0 ? 2 : 0;
  resolver.attributes = attributes(fdp);

  Input in{};
  in.kind = fdp.ConsumeBool() ? int{'F'} : int{'I'};
  in.numeric = fdp.ConsumeBool() ? 1 : 0;
  in.notask = fdp.ConsumeIntegralInRange<int>(0, 15) == 0;
  in.nargs = fdp.ConsumeIntegralInRange<int>(0, 4);
  in.name_given = fdp.ConsumeIntegralInRange<int>(0, 15) != 0;
  const std::vector<uint8_t> name_bytes = fuzz::text_bytes(fdp, kMaxName);
  in.name.assign(name_bytes.begin(), name_bytes.end());
  const bool width_null = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
  const bool decimals_null = fdp.ConsumeIntegralInRange<int>(0, 7) == 0;
  const double width = fuzz::number(fdp);
  const double decimals = fuzz::number(fdp);
  // Only the low 32 bits of a length count; the high ones carry noise.
  const uint64_t high = fdp.ConsumeBool() ? fdp.ConsumeIntegral<uint32_t>() : 0;

  devhost::Call call;
  call.text_value("v");
  if (in.name_given) {
    call.name(in.name);
  } else {
    call.name_null();
  }
  if (width_null) {
    call.width_null();
  } else {
    call.width(width);
  }
  if (decimals_null) {
    call.decimals_null();
  } else {
    call.decimals(decimals);
  }
  call.nargs(in.nargs);
  FNCCALL* c = call.get();
  auto* name_arg = static_cast<FNCSTR*>(c->args[1].value);
  // The high bits are ORed into the length's top half: a length of 5 with high 1 becomes
  // 4294967301, and only the low 5 may count.
  name_arg->len = static_cast<int64_t>(static_cast<uint64_t>(name_arg->len) | (high << 32));
  // Read back from the call's own argument slots, so check_result sees exactly what the parser was
  // given.
  in.width = static_cast<const double*>(c->args[2].value);
  in.decimals = static_cast<const double*>(c->args[3].value);

  // Filled with 0x7f and exactly 43 bytes long, so any write past its end is caught.
  fuzz::ExactBytes name_buffer(std::string(kNameLen, '\x7f').data(), kNameLen);
  // Preset to -99, '?' and null so that outputs the parser never wrote show up in the checks.
  auto w = std::make_unique<int>(-99);
  auto d = std::make_unique<int>(-99);
  auto align = std::make_unique<char>('?');
  auto handle = std::make_unique<void*>(nullptr);
  if (in.notask) h.set_notask(true);
  const int r = fnzgarg(c, name_buffer.data(), in.kind, in.numeric, w.get(), d.get(), handle.get(),
                        align.get());
  if (in.notask) h.set_notask(false);

  // The name bytes must be unchanged after the call.
  check(!in.name_given || std::string(name_arg->data, in.name.size()) == in.name,
        "the parser changed the name argument");
  check(c->args[1].status == 0 && c->args[2].status == 0 && c->args[3].status == 0,
        "the parser marked an argument itself");
  check_result(in, name_buffer.data(), r, *w, *d, *align, *handle);
  // Only a handle from the engine is released through svc_xfrdel; the double's handle is not the
  // engine's.
  if (!resolver.permissive && resolver.result == 0) {
    devhost::engine::svc_xfrdel(h.current_task().tcb()->xfctx, resolver.handle);
  }
  return 0;
}
