// Runs two builds of the module side by side on the same calls and reports
// the first call on which they differ in anything a host can see: the status,
// the marked arguments, the result, and every service call with its arguments,
// the 43 bytes of the name buffer as znamsuf and xfrname see them, the text
// wzrlchr and the case routines are given, and each conversion request.
//
// Some calls take shapes that a host may give but the engine's catalog and
// ordinary values do not: a character value whose length reads as negative
// in its low 32 bits (formats only), and formats that report a minimum width
// of -5 and allow decimals above the width. Differences are counted by the shape of the call, and
// the first of each shape is shown, so that a change meant for one shape can be told from one that
// reaches the others.
//
// usage: module_diff OLD.so NEW.so [COUNT] [FILE|DIR]...
//   Each file (the fuzz corpora, say) is decoded into one call; COUNT more
//   calls (default 100000) are decoded from pseudo-random bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devhost/engine/catalog.h"
#include "devhost/loader/loader.h"
#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"
#include "host/services.h"

namespace {

// Reads choices from input bytes; zeros once they run out.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t> data) : data_(std::move(data)) {}
  unsigned pick(unsigned n) { return next() % n; }
  bool flip() { return (next() & 1) != 0; }

 private:
  uint8_t next() { return at_ < data_.size() ? data_[at_++] : 0; }
  std::vector<uint8_t> data_;
  size_t at_ = 0;
};

// What one run shows, as text lines; pointers as where they point.
struct Record {
  std::string lines;
  std::map<uintptr_t, int> seen;  // addresses outside the known areas, by first use
  const void* name_arg = nullptr;
  const void* value_arg = nullptr;
  uint64_t name_len = 0;
  uint64_t value_len = 0;
  const RETSTG* ret = nullptr;
  bool negative_minw = false;  // xfrname reports a minimum width of -5, decimals over it allowed

  std::string where(const void* p) {
    if (p == nullptr) return "null";
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto off = [a](const void* base) { return a - reinterpret_cast<uintptr_t>(base); };
    const auto inside = [&](const void* base, uint64_t len) {
      return base != nullptr && off(base) < (len > 0 ? len : 1);
    };
    if (inside(name_arg, name_len)) return "name+" + std::to_string(off(name_arg));
    if (inside(value_arg, value_len)) return "value+" + std::to_string(off(value_arg));
    if (ret != nullptr && inside(ret->buf, static_cast<uint64_t>(ret->cap)))
      return "buf+" + std::to_string(off(ret->buf));
    auto [it, added] = seen.emplace(a, static_cast<int>(seen.size()));
    return "p" + std::to_string(it->second);
  }
  void add(const std::string& line) { lines += line + "\n"; }
};

Record* rec = nullptr;
void* engine[kSvcVectors][kSvcSlots];

std::string hex(const void* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<const unsigned char*>(p)[i]);
    s += b;
  }
  return s;
}

template <class Fn>
Fn* engine_of(ServiceId id) {
  return reinterpret_cast<Fn*>(engine[id.vector][id.slot]);
}

int r_znamsuf(int mode, const char* name, int len, char* base, int baselen, int* width) {
  rec->add("znamsuf " + std::to_string(mode) + " " + rec->where(name) + " [" + hex(name, 43) +
           "] " + std::to_string(len) + " " + rec->where(base) + " " + std::to_string(baselen));
  return engine_of<decltype(r_znamsuf)>(kSvcZnamsuf)(mode, name, len, base, baselen, width);
}

int r_xfrname(void* ctx, const char* name, int len, int kind, XFINFO* info, void** handle) {
  rec->add("xfrname " + rec->where(name) + " [" + hex(name, 43) + "] " + std::to_string(len) + " " +
           std::to_string(kind));
  const int rc = engine_of<decltype(r_xfrname)>(kSvcXfrname)(ctx, name, len, kind, info, handle);
  if (rc == 0 && rec->negative_minw) {
    info->minw = -5;
    info->flags |= kXfDecimalsOverWidth;
  }
  return rc;
}

int r_wzrlchr(const char* text, int len, int zero, int* count, int64_t* value) {
  rec->add("wzrlchr " + rec->where(text) + " [" + hex(text, len) + "] " + std::to_string(len) +
           " " + std::to_string(zero));
  return engine_of<decltype(r_wzrlchr)>(kSvcWzrlchr)(text, len, zero, count, value);
}

template <const ServiceId& kId>
int r_case(char* buf, int len) {
  rec->add("case " + std::to_string(kId.slot) + " " + rec->where(buf) + " [" + hex(buf, len) +
           "] " + std::to_string(len));
  return engine_of<int(char*, int)>(kId)(buf, len);
}

template <const ServiceId& kId>
int r_charset(const char* src, int n, char* dst, int m, int one) {
  rec->add("charset " + std::to_string(kId.slot) + " " + rec->where(src) + " " + std::to_string(n) +
           " " + rec->where(dst) + " " + std::to_string(m) + " " + std::to_string(one));
  return engine_of<int(const char*, int, char*, int, int)>(kId)(src, n, dst, m, one);
}

template <const ServiceId& kId, bool kTextIn>
int r_convert(XFREQ* r, void* handle) {
  rec->add("convert " + std::to_string(kId.slot) + " w " + std::to_string(r->w) + " d " +
           std::to_string(r->d) + " in " + rec->where(r->in) + " " + std::to_string(r->inlen) +
           (kTextIn ? " [" + hex(r->in, r->inlen) + "]" : "") + " out " + rec->where(r->out) + " " +
           std::to_string(r->outlen) + " ctl " + std::to_string(r->ctl) + " used " +
           std::to_string(r->outused) + " h " + rec->where(handle));
  return engine_of<int(XFREQ*, void*)>(kId)(r, handle);
}

int r_xfrdel(void* ctx, void* handle) {
  rec->add("xfrdel " + rec->where(handle));
  return engine_of<decltype(r_xfrdel)>(kSvcXfrdel)(ctx, handle);
}

template <class R, class... A>
void replace(devhost::Host& host, ServiceId id, R (*routine)(A...)) {
  engine[id.vector][id.slot] = host.set_service(id, routine);
}

void install_recorders(devhost::Host& host) {
  replace(host, kSvcZnamsuf, &r_znamsuf);
  replace(host, kSvcXfrname, &r_xfrname);
  replace(host, kSvcWzrlchr, &r_wzrlchr);
  replace(host, kSvcWzstrup, &r_case<kSvcWzstrup>);
  replace(host, kSvcWzstrlo, &r_case<kSvcWzstrlo>);
  replace(host, kSvcWzsxcch, &r_charset<kSvcWzsxcch>);
  replace(host, kSvcWzsxrch, &r_charset<kSvcWzsxrch>);
  replace(host, kSvcXfxbic, &r_convert<kSvcXfxbic, true>);
  replace(host, kSvcXfxbin, &r_convert<kSvcXfxbin, true>);
  replace(host, kSvcXfxbpc, &r_convert<kSvcXfxbpc, true>);
  replace(host, kSvcXfxbpn, &r_convert<kSvcXfxbpn, false>);
  replace(host, kSvcXfrdel, &r_xfrdel);
}

constexpr double kSizes[] = {-3, -1, -0.5, 0, 1, 2, 5, 8, 10, 10.9, 16, 32, 64, 200, 40000};
constexpr int64_t kMaxlens[] = {0, 1, 2, 4, 7, 8, 16, 31, 32, 33, 64, 100, 3000, 32767};

// A catalog name dressed with blanks, a width, a point and decimals, an
// alignment suffix and lower case; or raw bytes.
std::string name_of(Bytes& in) {
  std::string name;
  if (in.pick(5) == 0) {
    const unsigned n = in.pick(50);
    for (unsigned i = 0; i < n; ++i)
      name += static_cast<char>(in.pick(4) == 0 ? ' ' : in.pick(256));
    return name;
  }
  const auto list = devhost::engine::catalog();
  name = std::string(list[in.pick(static_cast<unsigned>(list.size()))].name);
  if (name[0] == '$' && in.pick(4) == 0) name.erase(0, 1);
  if (in.flip()) name += std::to_string(in.pick(70));
  if (in.flip()) name += "." + (in.flip() ? std::to_string(in.pick(40)) : std::string());
  if (in.pick(3) == 0)
    name += "-" + std::string(in.pick(8) == 0 ? "" : std::string(1, "LRClrcx"[in.pick(7)]));
  if (in.flip()) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::string(in.pick(3), ' ') + name + std::string(in.pick(3), ' ');
}

std::string value_of(Bytes& in) {
  static constexpr const char* kAlphabets[] = {"0123456789ABCDEFabcdef  ", "01 ",
                                               "0123456789+-.eE ", "ABCXYZabcxyz0189+/= "};
  const char* a = kAlphabets[in.pick(4)];
  const unsigned n = in.pick(8) == 0 ? 64 : in.pick(40);
  std::string v;
  for (unsigned i = 0; i < n; ++i) v += a[in.pick(static_cast<unsigned>(std::strlen(a)))];
  return v;
}

struct Case {
  int routine;  // 0 fncinpc, 1 fncinpn, 2 fncput text, 3 fncput number
  bool routines, notask, fixed;
  int64_t maxlen, cap;
  devhost::Call call;
  std::string value;
  bool long_value, negative_minw;

  const char* shape() const {
    if (long_value) return "a value of 2^31 bytes or more";
    if (negative_minw) return "formats with a negative minimum width";
    return "ordinary";
  }
};

void decode(Bytes& in, Case& c) {
  c.routine = static_cast<int>(in.pick(4));
  c.routines = in.pick(4) == 0;
  c.notask = in.pick(40) == 0;
  c.fixed = in.flip();
  c.maxlen = kMaxlens[in.pick(std::size(kMaxlens))];
  c.cap = c.maxlen == 0 ? 0 : in.pick(static_cast<unsigned>(c.maxlen < 200 ? c.maxlen : 200));
  c.value = value_of(in);
  if (c.routine == 3) {
    c.call.number_value(in.flip() ? 1234.5678 : kSizes[in.pick(std::size(kSizes))] * 7.25);
  } else {
    c.call.text_value(c.value);
  }
  const unsigned nargs = 1 + in.pick(4);
  if (nargs >= 2) {
    if (in.pick(10) == 0)
      c.call.name_null();
    else
      c.call.name(name_of(in));
  }
  for (unsigned k = 2; k < nargs; ++k) {
    const unsigned v = in.pick(std::size(kSizes) + 2);
    const double d = v < std::size(kSizes) ? kSizes[v] : (v == std::size(kSizes) ? NAN : 3e9);
    if (in.pick(8) == 0) {
      k == 2 ? c.call.width_null() : c.call.decimals_null();
    } else {
      k == 2 ? c.call.width(d) : c.call.decimals(d);
    }
  }
  c.call.nargs(static_cast<int>(nargs));
  c.call.mode(in.pick(3) == 0 ? 'n' : 'x');
  // Input that has run out gives zeros, and so ordinary calls.
  c.long_value = c.routine == 2 && in.pick(16) == 15;
  if (c.long_value) static_cast<FNCSTR*>(c.call.get()->args[0].value)->len += int64_t{1} << 31;
  c.negative_minw = in.pick(8) == 7;
}

std::string run(devhost::Host& host, const devhost::Module& m, Case& c) {
  Record r;
  rec = &r;
  host.set_use_routines(c.routines);
  host.set_notask(c.notask);
  std::unique_ptr<devhost::ResultArea> area =
      c.fixed ? std::make_unique<devhost::ResultArea>(devhost::Fixed{c.maxlen})
              : std::make_unique<devhost::ResultArea>(devhost::Pooled{c.maxlen, c.cap});
  FNCCALL* call = c.call.get();
  c.call.clear_status();
  const int handles = c.notask ? 0 : host.current_task().live_handles();
  r.name_arg = call->nargs >= 2 ? static_cast<const FNCSTR*>(call->args[1].value)->data : nullptr;
  r.value_arg =
      c.routine == 3 ? call->args[0].value : static_cast<const FNCSTR*>(call->args[0].value)->data;
  r.ret = area->record();
  r.negative_minw = c.negative_minw;
  if (r.name_arg != nullptr) r.name_len = static_cast<const FNCSTR*>(call->args[1].value)->len;
  r.value_len = c.routine == 3 ? 8 : c.value.size();
  double number = -7;
  int status = 0;
  switch (c.routine) {
    case 0:
      status = m.read_text(call, area->record());
      break;
    case 1:
      status = m.read_number(call, &number);
      break;
    case 2:
      status = m.format_text(call, area->record());
      break;
    default:
      status = m.format_number(call, area->record());
      break;
  }
  char tail[160];
  std::snprintf(tail, sizeof tail, "status %d marked %d number %.17g len %lld cap %lld handles %d",
                status, c.call.marked(), number, static_cast<long long>(area->record()->len),
                static_cast<long long>(area->record()->cap),
                (c.notask ? 0 : host.current_task().live_handles()) - handles);
  r.add(tail);
  const std::string_view text = area->record()->len > 0 ? area->text() : std::string_view();
  r.add("[" + hex(text.data(), static_cast<int>(text.size())) + "]");
  host.set_notask(false);
  rec = nullptr;
  return r.lines;
}

std::vector<uint8_t> file_bytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OLD.so NEW.so [COUNT] [FILE|DIR]...\n", argv[0]);
    return 2;
  }
  devhost::Host host;
  devhost::Module old_module(argv[1], host);
  devhost::Module new_module(argv[2], host);
  install_recorders(host);

  std::vector<std::vector<uint8_t>> inputs;
  const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 100000;
  for (int i = 4; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) inputs.push_back(file_bytes(e.path()));
    } else {
      inputs.push_back(file_bytes(p));
    }
  }
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (long i = 0; i < count; ++i) {
    std::vector<uint8_t> bytes(64);
    for (auto& b : bytes) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      b = static_cast<uint8_t>(state);
    }
    inputs.push_back(std::move(bytes));
  }

  long calls = 0;
  std::map<std::string, long> calls_by_shape;
  std::map<std::string, long> differing;
  for (const auto& bytes : inputs) {
    Case c;
    Bytes in(bytes);
    decode(in, c);
    const std::string a = run(host, old_module, c);
    const std::string b = run(host, new_module, c);
    ++calls;
    ++calls_by_shape[c.shape()];
    if (a != b && differing[c.shape()]++ == 0) {
      std::fprintf(stderr, "call %ld differs (%s; input %s)\nold:\n%snew:\n%s", calls, c.shape(),
                   hex(bytes.data(), static_cast<int>(bytes.size())).c_str(), a.c_str(), b.c_str());
    }
  }
  long total = 0;
  for (const auto& [shape, n] : calls_by_shape) {
    const long d = differing[shape];
    total += d;
    std::printf("%s: %ld calls, %ld differ\n", shape.c_str(), n, d);
  }
  if (total != 0) return 1;
  std::printf("%ld calls, the same in both builds\n", calls);
  return 0;
}
