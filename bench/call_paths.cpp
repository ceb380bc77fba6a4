/*
 * Runs seven call paths two ways and keeps each way's last result for comparison. module_call
 * takes the module's routine from its function table and calls it with the path's prepared FNCCALL
 * and result area. direct_call resolves the base name with xfrname, fills one XFREQ, runs one
 * conversion service and releases the handle with xfrdel. State holds the host, the loaded module,
 * the prepared calls, the result areas and the direct outputs, all indexed by the path's enum
 * value. For that reason kSpecs, the calls and the results must follow the enum's order.
 * module_result and direct_result turn each way's last result into text.
 */
#include "bench/call_paths.h"

#include <cstdio>
#include <cstring>

#include "devhost/engine/engine.h"
#include "devhost/loader/loader.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"
#include "host/image.h"

namespace bench {
namespace {

using TextRoutine = int (*)(FNCCALL*, RETSTG*);
using NumberRoutine = int (*)(FNCCALL*, double*);

constexpr double kNumber = 1234.5678;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLong[] = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
constexpr int kOutMax = 64;
constexpr int kCutMax = 32;  // RETSTG.maxlen of the path whose result is cut

struct PathSpec {
  Path path;
  const char* key;
  const char* label;
};

constexpr PathSpec kSpecs[] = {
    {Path::kPutNumber, "put_number", R"(fncput(1234.5678, "8.2"))"},
    {Path::kPutHex, "put_hex", R"(fncput("AB", "$HEX8."))"},
    {Path::kReadNumber, "read_number", R"(fncinpn("12345678", "8."))"},
    {Path::kReadHex, "read_hex", R"(fncinpc("0123456789ABCDEF", "$HEX16."))"},
    {Path::kPutAligned, "put_aligned", R"(fncput("abc", " $char10.-r"))"},
    {Path::kPutArgs, "put_args", R"(fncput(1234.5678, "F", 10, 2))"},
    {Path::kPutCut, "put_cut", R"(fncput(64 bytes, "$HEX."), maxlen 32)"},
};

// Depends on kSpecs listing paths in enum order; kReadHex is 3, so it reads the fourth entry.
const PathSpec& spec(Path path) { return kSpecs[static_cast<int>(path)]; }

// What the direct path hands the engine: the base name the module resolves,
// and the request it builds.
struct Direct {
  const char* name;
  int kind;
  int width;
  int decimals;  // -1: the format's default
};

// Mirrors each path's module call: kind is 'F' for the put paths and 'I' for the read paths. Width
// and decimals come from the dressed name or the arguments, so "8.2" gives width 8 and 2 decimals.
Direct direct_of(Path path) {
  switch (path) {
    case Path::kPutNumber:
      return {"F", 'F', 8, 2};
    case Path::kPutHex:
      return {"$HEX", 'F', 8, -1};
    case Path::kReadNumber:
      return {"F", 'I', 8, -1};
    case Path::kReadHex:
      return {"$HEX", 'I', 16, -1};
    case Path::kPutAligned:
      return {"$CHAR", 'F', 10, -1};
    case Path::kPutArgs:
      return {"F", 'F', 10, 2};
    case Path::kPutCut:
      return {"$HEX", 'F', 64, -1};
  }
  return {};
}

// $CHAR into width bytes, then the text moved to the right as the alignment
// suffix "-r" asks.
int put_right(char* out, const char* text, int width, XFREQ* req, void* handle) {
  req->in = text;
  req->inlen = static_cast<int>(std::strlen(text));
  req->out = out;
  req->outlen = width;
  req->ctl = kXfCtlFormat;
  // The output is trimmed and shifted even when rc is nonzero. For "abc" in 10 bytes, used ends at
  // 3, the text moves to offset 7 and the first 7 bytes become blanks. An all-blank output leaves
  // used at 0.
  const int rc = devhost::engine::svc_xfxbpc(req, handle);
  int used = width;
  while (used > 0 && out[used - 1] == ' ') --used;
  std::memmove(out + width - used, out, static_cast<size_t>(used));
  std::memset(out, ' ', static_cast<size_t>(width - used));
  return rc;
}

}  // namespace

const char* path_key(Path path) { return spec(path).key; }
const char* path_label(Path path) { return spec(path).label; }

std::optional<Path> path_from_key(std::string_view key) {
  for (const PathSpec& s : kSpecs) {
    if (key == s.key) return s.path;
  }
  return std::nullopt;
}

// host is declared before module, so it is built first and can be handed to the module's
// constructor.
struct CallPaths::State {
  explicit State(const char* module_path)
      : module(module_path != nullptr ? module_path : QVO_MODULE_PATH, host) {
    // Entry k holds the Path whose value is k, matching the dressed names in kSpecs.
    calls[0].number_value(kNumber).name("8.2");
    calls[1].text_value("AB").name("$HEX8.");
    calls[2].text_value("12345678").name("8.");
    calls[3].text_value(kHexDigits).name("$HEX16.");
    calls[4].text_value("abc").name(" $char10.-r");
    calls[5].number_value(kNumber).name("F").width(10).decimals(2);
    calls[6].text_value(kLong).name("$HEX.");
  }

  // The engine context of the host's current task, passed to xfrname and xfrdel.
  void* context() { return host.current_task().tcb()->xfctx; }

  devhost::Host host;
  devhost::Module module;
  devhost::Call calls[7];
  // Only the put_cut area has a maximum length of kCutMax, so its result is cut to 32 bytes.
  devhost::ResultArea results[7] = {
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{32767, 1024}),
      devhost::ResultArea(devhost::Pooled{kCutMax, kCutMax}),
  };
  // The read_number path writes here rather than into a result area, so results[2] stays unused.
  double number_read = 0;
  // kOutMax bytes per path hold the widest direct output, put_cut's 64.
  char direct_out[7][kOutMax] = {};
  int direct_used[7] = {};
  double direct_number = 0;
};

CallPaths::CallPaths(const char* module_path) : state_(std::make_unique<State>(module_path)) {}
CallPaths::~CallPaths() = default;

int CallPaths::module_call(Path path) {
  State& s = *state_;
  const FNCTAB* table = &s.module.table();
  const int k = static_cast<int>(path);
  FNCCALL* call = s.calls[k].get();
  switch (path) {
    case Path::kPutNumber:
      // put_number and put_args share fncput_n and differ only in their prepared calls, where
      // put_args passes width and decimals as arguments.
      return reinterpret_cast<TextRoutine>(table->fncput_n)(call, s.results[k].record());
    case Path::kPutHex:
    case Path::kPutAligned:
    case Path::kPutCut:
      return reinterpret_cast<TextRoutine>(table->fncput_c)(call, s.results[k].record());
    case Path::kPutArgs:
      return reinterpret_cast<TextRoutine>(table->fncput_n)(call, s.results[k].record());
    case Path::kReadNumber:
      return reinterpret_cast<NumberRoutine>(table->fncinpn)(call, &s.number_read);
    case Path::kReadHex:
      return reinterpret_cast<TextRoutine>(table->fncinpc)(call, s.results[k].record());
  }
  return -1;
}

int CallPaths::direct_call(Path path) {
  State& s = *state_;
  const int k = static_cast<int>(path);
  const Direct d = direct_of(path);
  void* ctx = s.context();
  XFINFO info;
  void* handle = nullptr;
  if (devhost::engine::svc_xfrname(ctx, d.name, static_cast<int>(std::strlen(d.name)), d.kind,
                                   &info, &handle) != 0) {
    // A failed resolution returns before any conversion, and no handle is released.
    return -1;
  }
  XFREQ req{};
  req.w = d.width;
  // A negative decimals in Direct takes the default that xfrname reports.
  req.d = d.decimals >= 0 ? d.decimals : info.defd;
  int rc = 0;
  switch (path) {
    case Path::kPutNumber:
    case Path::kPutArgs:
      req.in = &kNumber;
      // The number is passed as its 8 raw bytes.
      req.inlen = 8;
      req.out = s.direct_out[k];
      req.outlen = d.width;
      req.ctl = kXfCtlFormat;
      rc = devhost::engine::svc_xfxbpn(&req, handle);
      s.direct_used[k] = d.width;
      break;
    case Path::kPutAligned:
      rc = put_right(s.direct_out[k], "abc", d.width, &req, handle);
      s.direct_used[k] = d.width;
      break;
    case Path::kPutCut:
      req.in = kLong;
      req.inlen = 64;
      req.out = s.direct_out[k];
      req.outlen = d.width;
      req.ctl = kXfCtlFormat;
      rc = devhost::engine::svc_xfxbpc(&req, handle);
      // All 64 bytes are converted, but only the first kCutMax take part in the comparison,
      // matching the module's capped result area.
      s.direct_used[k] = kCutMax;
      break;
    case Path::kPutHex:
      req.in = "AB";
      req.inlen = 2;
      req.out = s.direct_out[k];
      // Two input bytes give four hex digits, so outlen is 4 even though req.w is 8.
      req.outlen = 4;
      req.ctl = kXfCtlFormat;
      rc = devhost::engine::svc_xfxbpc(&req, handle);
      s.direct_used[k] = 4;
      break;
    case Path::kReadNumber:
      req.in = "12345678";
      req.inlen = 8;
      req.out = &s.direct_number;
      req.outlen = 8;
      rc = devhost::engine::svc_xfxbin(&req, handle);
      break;
    case Path::kReadHex:
      req.in = kHexDigits;
      req.inlen = 16;
      req.out = s.direct_out[k];
      req.outlen = 8;
      rc = devhost::engine::svc_xfxbic(&req, handle);
      // Sixteen hex digits give at most 8 bytes; outused is capped at 8 so it cannot overrun
      // direct_out.
      s.direct_used[k] = req.outused < 8 ? req.outused : 8;
      break;
  }
  // Runs after every successful resolution, including when the conversion failed.
  devhost::engine::svc_xfrdel(ctx, handle);
  return rc;
}

namespace {

std::string number_text(double value) {
  char text[32];
  // %.17g prints any double exactly, so the two ways' numbers compare equal only if the values are
  // equal.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string CallPaths::module_result(Path path) const {
  if (path == Path::kReadNumber) return number_text(state_->number_read);
  return std::string(state_->results[static_cast<int>(path)].text());
}

std::string CallPaths::direct_result(Path path) const {
  if (path == Path::kReadNumber) return number_text(state_->direct_number);
  const int k = static_cast<int>(path);
  // Uses the recorded byte count rather than a terminator, because the direct output is not
  // NUL-terminated.
  return {state_->direct_out[k], static_cast<size_t>(state_->direct_used[k])};
}

}  // namespace bench
