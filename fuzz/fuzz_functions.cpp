// Fuzzes the three function routines (the format routine with character and
// numeric values) through the stand-in host and its real engine, with faults
// injected on the way: the result pool's realloc failing, scratch blocks so
// small that every request takes the slow path, scratch alloc returning null,
// and the informat failing after it has written its output.
//
// After every call it checks what must hold whatever the input: the status
// is one the routine may return and matches what happened; at most one
// argument is marked, exactly one on RC_FNC_ARGINVALID; RETSTG.len lies in
// 0..maxlen on success and is untouched otherwise; scratch is back at its
// mark; no format handle is left in call mode "x" on the paths that release
// it; nothing was written outside the result buffer or into the value.
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devhost/engine/catalog.h"
#include "devhost/engine/engine.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"
#include "devhost/runtime/task.h"
#include "fuzz/fuzz_support.h"
#include "host/services.h"
#include "host/status.h"
#include "module/exports.h"

namespace {

using devhost::engine::Service;
using fuzz::check;

// Caps the length of a generated value text; text_value passes it to fuzz::text_bytes as the most
// bytes to take.
constexpr size_t kMaxValue = 600;
// The most scratch one request may take; above it the host's scratch says no.
// Widths up to 2147483647 are legal for formats without an upper bound, and
// a host hands out no such block.
constexpr int64_t kScratchLimit = 1 << 20;

// kReadChar goes to fncinpc and kReadNum to fncinpn. Both put kinds go to fncput and differ only
// in whether the value argument is text or a double.
enum class Routine { kReadChar, kReadNum, kPutChar, kPutNum };

// What the services saw during one call.
struct Observed {
  // Counts runs of any of the four conversion services. check_outcome expects 0 on refused and
  // no-task calls, and exactly 1 wherever an informat's result is judged.
  int conversions = 0;
  // Stays -1 when no service ran; otherwise it holds the last service's return, where 0 is
  // success.
  int conversion_result = -1;
  // Makes read_char and read_num report 1 after the real informat has run, so the routine sees a
  // failure with its output already written.
  bool fail_informat = false;
  // Counts every null that limited_scratch returned, whether the limit refused the request or the
  // pool's own routine failed after fail_next_allocs.
  int scratch_nulls = 0;
  // Set by the entry before each call and restored after it; limited_scratch calls through it, so
  // it must never be null while the hook is installed.
  ScrAllocFn scratch_alloc = nullptr;  // the pool's own routine, behind the limit
};

// Global because the service callbacks receive only the request and handle; the entry resets it to
// a fresh Observed for each input.
Observed seen;

// Forwards to the engine's real character informat, then may override the result; overriding
// afterwards keeps whatever the informat wrote.
int read_char(XFREQ* req, void* handle) {
  ++seen.conversions;
  seen.conversion_result = devhost::engine::svc_xfxbic(req, handle);
  if (seen.fail_informat) seen.conversion_result = 1;
  return seen.conversion_result;
}

int read_num(XFREQ* req, void* handle) {
  ++seen.conversions;
  seen.conversion_result = devhost::engine::svc_xfxbin(req, handle);
  if (seen.fail_informat) seen.conversion_result = 1;
  return seen.conversion_result;
}

// The format services pass through unchanged; only their call count and result are recorded.
int put_char(XFREQ* req, void* handle) {
  ++seen.conversions;
  return seen.conversion_result = devhost::engine::svc_xfxbpc(req, handle);
}

int put_num(XFREQ* req, void* handle) {
  ++seen.conversions;
  return seen.conversion_result = devhost::engine::svc_xfxbpn(req, handle);
}

// Installed as pool->alloc for one call. A request of 1048577 bytes returns null without reaching
// the pool; one of 1048576 goes to the pool's routine.
void* limited_scratch(SCRPOOL* pool, int64_t size, int64_t flags) {
  void* p = size > kScratchLimit ? nullptr : seen.scratch_alloc(pool, size, flags);
  if (p == nullptr) ++seen.scratch_nulls;
  return p;
}

// Built on first use and never deleted. The four conversion services are replaced before mcn_main
// is called, so every later call runs through the recording wrappers.
devhost::Host& host() {
  static devhost::Host* h = [] {
    auto* made = new devhost::Host();
    made->set_service(kSvcXfxbic, &read_char);
    made->set_service(kSvcXfxbin, &read_num);
    made->set_service(kSvcXfxbpc, &put_char);
    made->set_service(kSvcXfxbpn, &put_num);
    mcn_main(made->gcb(), made->pidb());
    return made;
  }();
  return *h;
}

// Maps a routine to the catalog's service tag so name_for can prefer entries of that service;
// kPutNum falls to the default branch.
Service service_of(Routine r) {
  switch (r) {
    case Routine::kReadChar:
      return Service::kReadChar;
    case Routine::kReadNum:
      return Service::kReadNum;
    case Routine::kPutChar:
      return Service::kPutChar;
    default:
      return Service::kPutNum;
  }
}

// A catalog name (usually one the routine can use) dressed with a width, a
// point and decimals, an alignment suffix, blanks and lower case; or raw bytes.
std::string name_for(FuzzedDataProvider& in, Routine r) {
  // One input in five uses up to 60 raw text bytes instead of a catalog name.
  if (in.ConsumeIntegralInRange<int>(0, 4) == 0) {
    const std::vector<uint8_t> raw = fuzz::text_bytes(in, 60);
    return {raw.begin(), raw.end()};
  }
  std::vector<const devhost::engine::Entry*> fitting;
  // One time in eight any catalog entry qualifies, so names meant for another service reach the
  // routine.
  const bool any = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  for (const auto& e : devhost::engine::catalog()) {
    if (any || e.service == service_of(r)) fitting.push_back(&e);
  }
  // Picks uniformly among the fitting entries, which requires the catalog to hold at least one
  // entry per service.
  std::string name(fitting[in.ConsumeIntegralInRange<size_t>(0, fitting.size() - 1)]->name);
  if (name[0] == '$' && in.ConsumeIntegralInRange<int>(0, 3) == 0) name.erase(0, 1);
  // Example: "$HEX" plus "16", ".", "2" and "-L" gives "$HEX16.2-L". It may then be lowercased and
  // padded to " $hex16.2-l  ".
  if (in.ConsumeBool()) name += std::to_string(in.ConsumeIntegralInRange<int>(0, 300));
  if (in.ConsumeBool()) {
    name += '.';
    if (in.ConsumeBool()) name += std::to_string(in.ConsumeIntegralInRange<int>(0, 40));
  }
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
    name += '-';
    // Seven times in eight a letter follows the dash; otherwise the dash ends the name.
    if (in.ConsumeIntegralInRange<int>(0, 7) != 0)
      name += in.PickValueInArray({'L', 'R', 'C', 'l', 'r', 'c', 'x'});
  }
  if (in.ConsumeBool()) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  name.insert(0, in.ConsumeIntegralInRange<size_t>(0, 2), ' ');
  name.append(in.ConsumeIntegralInRange<size_t>(0, 2), ' ');
  return name;
}

// A value that an informat may well read: digits in some base, a number, or raw.
std::string text_value(FuzzedDataProvider& in) {
  // Each alphabet ends in two blanks. Alphabet -1 keeps the raw bytes; otherwise each byte maps by
  // modulo, so byte 30 in the 10-character octal set becomes '0'.
  static constexpr std::array<std::string_view, 4> kAlphabets = {
      "0123456789ABCDEFabcdef  ", "01234567  ", "0123456789+-.eE  ", "ABCXYZabcxyz0189+/=  "};
  std::vector<uint8_t> bytes = fuzz::text_bytes(in, kMaxValue);
  const int alphabet = in.ConsumeIntegralInRange<int>(-1, 3);
  if (alphabet >= 0) {
    const std::string_view a = kAlphabets[static_cast<size_t>(alphabet)];
    for (auto& b : bytes) b = static_cast<uint8_t>(a[b % a.size()]);
  }
  return {bytes.begin(), bytes.end()};
}

// maxlen comes from three ranges so that small, middle and large limits all occur. A Pooled area
// starts with cap at most min(maxlen, 2100), so a longer result needs a larger buffer than the
// first one.
std::unique_ptr<devhost::ResultArea> result_area(FuzzedDataProvider& in) {
  int64_t maxlen = 0;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      maxlen = in.ConsumeIntegralInRange<int64_t>(0, 40);
      break;
    case 1:
      maxlen = in.ConsumeIntegralInRange<int64_t>(0, 3000);
      break;
    default:
      maxlen = in.ConsumeIntegralInRange<int64_t>(0, 70000);
      break;
  }
  if (in.ConsumeBool()) return std::make_unique<devhost::ResultArea>(devhost::Fixed{maxlen});
  const auto cap = in.ConsumeIntegralInRange<int64_t>(0, std::min<int64_t>(maxlen, 2100));
  return std::make_unique<devhost::ResultArea>(devhost::Pooled{maxlen, cap});
}

// realloc_fails is armed only on a pooled area. notask makes the host report no current task.
struct Faults {
  bool realloc_fails;
  bool scratch_fails;
  bool notask;
};

// marked_count counts flagged arguments among the first four. check_outcome reads marked as 0 for
// the value argument and 1 or more for a later one.
struct Outcome {
  int status;
  int marked_count;
  int marked;
  int live_before;
  int live_after;
  bool realloc_failed;
};

// A no-task call returns early, since none of the other rules apply to it. Then come status and
// marking, conversions per case, memory faults, handles, and finally the text result record.
void check_outcome(Routine r, uint8_t mode, const devhost::ResultArea* area, const Faults& faults,
                   const Outcome& o, const std::string& detail) {
  const bool text_result = r != Routine::kReadNum;
  const int s = o.status;
  if (faults.notask) {
    check(s == RC_FNC_NOTASK && o.marked_count == 0 && seen.conversions == 0,
          "no task: the call must be refused untouched", detail);
    return;
  }
  check(s == 0 || s == RC_FNC_ARGINVALID || s == RC_FNC_NOMEMORY, "unexpected status", detail);
  check(o.marked_count <= 1, "more than one argument marked", detail);
  check((s == RC_FNC_ARGINVALID) == (o.marked_count == 1),
        "RC_FNC_ARGINVALID without exactly one marked argument", detail);
  if (r == Routine::kPutChar || r == Routine::kPutNum) {
    check(o.marked != 0, "the format routine marked its value", detail);
  }
  // A later argument marked means it was rejected before any conversion. The value marked means
  // the one informat ran and failed on it.
  const bool refused = s == RC_FNC_ARGINVALID && o.marked >= 1;
  const bool unreadable = s == RC_FNC_ARGINVALID && o.marked == 0;
  if (refused) check(seen.conversions == 0, "a refused argument still converted", detail);
  if (unreadable) {
    check(seen.conversions == 1 && seen.conversion_result != 0,
          "argument 0 marked but the informat did not fail", detail);
  }
  if (s == 0 && r != Routine::kPutChar && r != Routine::kPutNum) {
    check(seen.conversions == 1 && seen.conversion_result == 0,
          "success reported for a failed informat", detail);
  }
  // True only when an armed realloc was actually called during this call, so calls that never grew
  // the buffer are not held to this.
  if (o.realloc_failed) {
    check(s == RC_FNC_NOMEMORY && seen.conversions == 0,
          "a failed realloc was not reported at once", detail);
  }
  if (seen.scratch_nulls > 0)
    check(s == RC_FNC_NOMEMORY, "scratch ran out, yet no failure", detail);
  if (s == RC_FNC_NOMEMORY) {
    check(o.realloc_failed || seen.scratch_nulls > 0, "RC_FNC_NOMEMORY with memory to spare",
          detail);
  }

  // Handles: the two early returns keep the one the parser resolved.
  const int added = o.live_after - o.live_before;
  // Both early paths keep the resolved handle even in mode x, so at most one new handle is allowed
  // there.
  const bool early = refused || o.realloc_failed;
  if (mode == kModeRelease && !early) {
    check(added == 0, "a format handle left behind in call mode x", detail);
  } else {
    check(added == 0 || added == 1, "more than one format handle resolved", detail);
  }

  // kReadNum has no result area, so the RETSTG checks apply only to text results.
  if (!text_result) return;
  const RETSTG* ret = const_cast<devhost::ResultArea*>(area)->record();
  if (s == 0) {
    check(ret->len >= 0 && ret->len <= ret->maxlen, "RETSTG.len outside 0..maxlen", detail);
  } else {
    // On any failure the length must still hold the area's unset marker.
    check(ret->len == devhost::ResultArea::kUnsetLen, "RETSTG.len set on a failure", detail);
  }
  check(area->guards_intact(), "bytes written outside the result buffer", detail);
  // Only a pooled area with a buffer has a cap. block_size compares the size the pool actually
  // handed out with the cap the routine recorded.
  if (!area->fixed() && ret->buf != nullptr) {
    auto* pool = const_cast<devhost::ResultArea*>(area)->pool();
    check(pool->block_size(ret->buf) >= ret->cap, "RETSTG.cap above the buffer's size", detail);
    check(s != 0 || ret->len <= ret->cap, "a result longer than its buffer", detail);
  }
}

// Builds the failure detail, printing name and value as hex so arbitrary bytes appear in full.
std::string describe(Routine r, const devhost::Call& call, const std::string& name,
                     const std::string& value, const RETSTG* ret, int status) {
  const FNCCALL* c = const_cast<devhost::Call&>(call).get();
  std::string out = "routine " + std::to_string(static_cast<int>(r)) + " nargs " +
                    std::to_string(c->nargs) + " mode " + std::to_string(c->mode) + " name " +
                    fuzz::hex(name.data(), name.size()) + " value " +
                    fuzz::hex(value.data(), value.size()) + " status " + std::to_string(status);
  if (ret != nullptr) {
    out += " maxlen " + std::to_string(ret->maxlen) + " len " + std::to_string(ret->len) + " cap " +
           std::to_string(ret->cap) + (ret->pool ? " pooled" : " fixed");
  }
  return out;
}

}  // namespace

// Draws the routine, scratch options and faults, then the arguments. It then installs the task and
// the scratch hook, makes the call, checks the result, and restores the host's own task and the
// pool's routine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  devhost::Host& h = host();
  seen = Observed{};

  const auto r = static_cast<Routine>(in.ConsumeIntegralInRange<int>(0, 3));
  devhost::ScratchOptions scratch;
  // One time in four, scratch blocks of 1 to 24 bytes are used.
  if (in.ConsumeIntegralInRange<int>(0, 3) == 0)
    scratch.block_size = in.ConsumeIntegralInRange<int64_t>(1, 24);
  scratch.open_first_block = in.ConsumeIntegralInRange<int>(0, 5) != 0;
  Faults faults{};
  faults.realloc_fails = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  faults.scratch_fails = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  faults.notask = in.ConsumeIntegralInRange<int>(0, 31) == 0;
  seen.fail_informat = in.ConsumeIntegralInRange<int>(0, 7) == 0;

  devhost::Call call;
  const std::string name = name_for(in, r);
  // kPutNum takes a double, so its text value stays empty and the value comparison is skipped for
  // it.
  const std::string value = r == Routine::kPutNum ? std::string() : text_value(in);
  const double number = r == Routine::kPutNum ? fuzz::number(in) : 0.0;
  if (r == Routine::kPutNum) {
    // Half the time the double is a raw bit pattern, which reaches NaNs, infinities and
    // subnormals.
    call.number_value(in.ConsumeBool() ? number
                                       : std::bit_cast<double>(in.ConsumeIntegral<uint64_t>()));
  } else {
    call.text_value(value);
  }
  call.name(name);
  // Width counts only at 3 or more arguments and decimals only at 4. With 1 or 2 arguments, the
  // width and decimals slots are left as they are.
  const int nargs = in.ConsumeIntegralInRange<int>(1, 4);
  if (nargs >= 3) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
      call.width_null();
    } else {
      call.width(fuzz::number(in));
    }
  }
  if (nargs == 4) call.decimals(fuzz::number(in));
  call.nargs(nargs);
  // Mode ' ' one time in four, else kModeRelease, the mode in which check_outcome requires the
  // handle to be released.
  call.mode(in.ConsumeIntegralInRange<int>(0, 3) == 0 ? ' ' : kModeRelease);

  // kReadNum writes a double, so it gets no result area.
  auto area = r == Routine::kReadNum ? nullptr : result_area(in);
  devhost::Task task(scratch);
  SCRPOOL* pool = task.scratch().record();
  // The pool's own routine is saved before limited_scratch takes its place. A failure armed by
  // fail_next_allocs happens inside that routine and is still counted as a null.
  seen.scratch_alloc = pool->alloc;
  pool->alloc = &limited_scratch;
  if (faults.scratch_fails) task.scratch().fail_next_allocs(1);
  if (faults.realloc_fails && area && area->pool()) area->pool()->fail_next(1);
  // Snapshot so that realloc_failed counts only reallocs made during this call.
  const int reallocs_before = area && area->pool() ? area->pool()->realloc_calls() : 0;

  h.set_current_task(task);
  if (faults.notask) h.set_notask(true);
  // Copies the value descriptor so the data pointer can be compared after the call.
  const FNCSTR before_value =
      r == Routine::kPutNum ? FNCSTR{} : *static_cast<FNCSTR*>(call.get()->args[0].value);
  void* mark = task.scratch().mark();
  const int live_before = task.live_handles();
  // A sentinel in its own heap block; a refused fncinpn must leave its bits unchanged.
  const auto result = std::make_unique<double>(-1.25);

  int status = 0;
  switch (r) {
    case Routine::kReadChar:
      status = fncinpc(call.get(), area->record());
      break;
    case Routine::kReadNum:
      status = fncinpn(call.get(), result.get());
      break;
    default:
      status = fncput(call.get(), area->record());
      break;
  }
  // Cleared right after the call so the checks and the next input run with a task.
  if (faults.notask) h.set_notask(false);

  Outcome o{};
  o.status = status;
  // Four slots are checked: value, name, width and decimals.
  for (int k = 0; k < 4; ++k) {
    if (call.invalid(k)) ++o.marked_count;
  }
  o.marked = call.marked();
  o.live_before = live_before;
  o.live_after = task.live_handles();
  o.realloc_failed = faults.realloc_fails && area && area->pool() &&
                     area->pool()->realloc_calls() > reallocs_before;
  const std::string detail =
      describe(r, call, name, value, area ? area->record() : nullptr, status);

  // Must hold on every path, including the failing ones.
  check(task.scratch().at_mark(mark), "scratch not back at its mark", detail);
  if (r != Routine::kPutNum) {
    const auto* now = static_cast<FNCSTR*>(call.get()->args[0].value);
    check(now->data == before_value.data && std::string(now->data, value.size()) == value,
          "the value argument was changed", detail);
  }
  // Only a call refused on a later argument, before converting, must leave the double untouched; a
  // failed informat may already have written it.
  if (r == Routine::kReadNum && (status != 0 && o.marked != 0)) {
    check(std::bit_cast<uint64_t>(*result) == std::bit_cast<uint64_t>(-1.25),
          "the result double was written on a refused call", detail);
  }
  check_outcome(r, call.get()->mode, area.get(), faults, o, detail);

  // task goes out of scope when this function returns while the host lives on, so the host's own
  // task and the pool's routine are restored first.
  h.set_current_task(h.own_task());
  pool->alloc = seen.scratch_alloc;
  return 0;
}
