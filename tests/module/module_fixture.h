// A stand-in host whose format services are recording doubles, for driving
// the parser and the function routines directly:
// - xfrname answers from a small name table and hands out fake handles;
// - znamsuf splits trailing digits off a name;
// - wzrlchr reads an optionally signed decimal number after leading blanks;
// - xfxbic, xfxbin, xfxbpc and xfxbpn follow a Script (result, bytes written,
//   outused) and never write past the room the output really has;
// - xfrdel records the handle and the result text as it stood at that moment.
// Every call lands in `log`. Scratch is taken from one of three arenas so
// that each release can be counted or checked against the mark.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/runtime/call.h"
#include "devhost/runtime/host.h"
#include "devhost/runtime/result_area.h"
#include "devhost/runtime/scratch_pool.h"
#include "host/records.h"
#include "host/status.h"
#include "module/exports.h"
#include "tests/support/service_log.h"

namespace modtest {

using devhost::Call;
using devhost::Fixed;
using devhost::Pooled;
using devhost::ResultArea;
using devhost::ServiceCall;

inline constexpr int kNameLen = 43;

inline XFINFO attrs(int minw, int maxw, int defw, int mind, int maxd, int defd,
                    uint16_t flags = 0) {
  XFINFO info{};
  info.minw = static_cast<int16_t>(minw);
  info.maxw = static_cast<int16_t>(maxw);
  info.defw = static_cast<int16_t>(defw);
  info.mind = static_cast<int16_t>(mind);
  info.maxd = static_cast<int16_t>(maxd);
  info.defd = static_cast<int16_t>(defd);
  info.flags = flags;
  return info;
}

// Widths 1..32767 with default 10; decimals 0..31 with default 0.
inline XFINFO plain() { return attrs(1, 32767, 10, 0, 31, 0); }

// n recognisable bytes: a, b, c, ... z, a, ...
inline std::string pattern(int n) {
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, ' ');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// Parentheses: braces would make a two-character string, not n blanks.
inline std::string blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');  // NOLINT(modernize-return-braced-init-list)
}

// What the conversion doubles do when called.
struct Script {
  int rc = 0;
  std::optional<std::string> text;  // written at XFREQ.out; default pattern(outlen); cut to outlen
  std::optional<int> outused;       // xfxbic: XFREQ.outused; default the bytes written
  double number = 42.5;             // xfxbin: stored at XFREQ.out when rc is 0
};

// Scratch arenas: no current block (every get and release reaches the pool's
// routines, so releases can be counted); a current block with no room left
// (gets go to the pool's alloc, the release of a mark at the block's end to
// its release); a block with room (the in-line fast paths only).
enum class Arena { kNoBlock, kFullBlock, kRoomy };

inline const char* arena_name(Arena a) {
  switch (a) {
    case Arena::kNoBlock:
      return "no current block";
    case Arena::kFullBlock:
      return "full current block";
    case Arena::kRoomy:
      return "block with room";
  }
  return "?";
}

inline bool pads_zero(const XFREQ& req) {
  XFREQ zero{};
  return memcmp(req.pad20, zero.pad20, sizeof req.pad20) == 0 &&
         memcmp(req.pad40, zero.pad40, sizeof req.pad40) == 0 &&
         memcmp(req.pad60, zero.pad60, sizeof req.pad60) == 0;
}

inline bool same_record(const RETSTG& a, const RETSTG& b) { return memcmp(&a, &b, sizeof a) == 0; }

inline int marks(const FNCCALL* call) {
  int n = 0;
  for (const FNCARG& arg : call->args) n += (arg.status & kArgInvalid) != 0 ? 1 : 0;
  return n;
}

// A width or decimals argument: the double, or passed with a null address.
struct Arg {
  enum Kind { kAbsent, kValue, kNull } kind = kAbsent;
  double value = 0;
};
inline Arg val(double v) { return {Arg::kValue, v}; }
inline constexpr Arg kNullArg{Arg::kNull, 0};
inline constexpr Arg kAbsent{};

inline void pass_args(Call& call, const Arg& width, const Arg& decimals, int nargs) {
  if (width.kind == Arg::kValue) call.width(width.value);
  if (width.kind == Arg::kNull) call.width_null();
  if (decimals.kind == Arg::kValue) call.decimals(decimals.value);
  if (decimals.kind == Arg::kNull) call.decimals_null();
  if (nargs != 0) call.nargs(nargs);
}

// The parser's outputs, preset to values it never produces.
struct Parsed {
  int rc = -99;
  std::string name = std::string(kNameLen, '#');
  int width = -99;
  int decimals = -99;
  void* handle = nullptr;
  char align = '?';
};

class ModuleTest : public ::testing::Test {
 protected:
  ModuleTest() {
    v_global_gcb_anchor = host.gcb();
    for (const char* n :
         {"$HEX", "$OCTAL", "$BINARY", "$BASE64X", "$BASE64XY", "$CB", "$PHEX", "$CHAR", "$F",
          "$HEXA", "$CHARS", "$UPCASE", "$ABC", "$", "F", "ABC", ""}) {
      names[n] = plain();
    }
    install_doubles();
    use_arena(Arena::kNoBlock);
  }
  ~ModuleTest() override { v_global_gcb_anchor = nullptr; }

  // Makes the task with that arena current.
  void use_arena(Arena a) {
    arena_ = a;
    switch (a) {
      case Arena::kNoBlock:
        host.set_current_task(no_block_);
        break;
      case Arena::kFullBlock: {
        host.set_current_task(small_);
        SCRPOOL* rec = small_.scratch().record();
        if (rec->blk != nullptr && rec->blk->left > 0) rec->alloc(rec, rec->blk->left, 0);
        break;
      }
      case Arena::kRoomy:
        host.set_current_task(host.own_task());
        break;
    }
  }
  devhost::ScratchPool& arena() { return host.current_task().scratch(); }

  static Parsed parse(Call& call, char kind, bool numeric) {
    Parsed p;
    p.rc = fnzgarg(call.get(), p.name.data(), kind, numeric ? 1 : 0, &p.width, &p.decimals,
                   &p.handle, &p.align);
    return p;
  }
  int inpc(Call& call, ResultArea& area) {
    before(&area);
    return fncinpc(call.get(), area.record());
  }
  int inpn(Call& call, double* result) {
    before(nullptr);
    return fncinpn(call.get(), result);
  }
  int put(Call& call, ResultArea& area) {
    before(&area);
    return fncput(call.get(), area.record());
  }

  // The one call of a service; a failure (and an empty record) when there
  // was not exactly one.
  ServiceCall one(std::string_view name) const {
    std::vector<ServiceCall> found;
    for (const ServiceCall& c : log.calls()) {
      if (c.name == name) found.push_back(c);
    }
    if (found.size() == 1) return found.front();
    ADD_FAILURE() << name << " was called " << found.size() << " times";
    ServiceCall empty;
    empty.args.assign(8, 0);
    return empty;
  }
  size_t count(std::string_view name) const { return log.count(name); }

  // Scratch use by the last routine call.
  int scratch_allocs() { return arena().alloc_calls() - allocs_before_; }
  int scratch_releases() { return arena().release_calls() - releases_before_; }
  bool back_at_mark() {
    const SCRBLK* blk = arena().record()->blk;
    if (blk != nullptr &&
        blk->left != devhost::ScratchPool::end_of(const_cast<SCRBLK*>(blk)) - blk->next) {
      return false;
    }
    return arena().at_mark(mark_before_);
  }
  // Every return that took the mark releases to it exactly once.
  void expect_released_once() {
    EXPECT_TRUE(back_at_mark()) << arena_name(arena_);
    if (arena_ != Arena::kRoomy) {
      EXPECT_EQ(scratch_releases(), 1) << arena_name(arena_);
    }
  }
  // The early returns take no scratch and release none.
  void expect_scratch_untouched() {
    EXPECT_EQ(scratch_allocs(), 0) << arena_name(arena_);
    EXPECT_EQ(scratch_releases(), 0) << arena_name(arena_);
    EXPECT_TRUE(back_at_mark()) << arena_name(arena_);
  }

  void* current_xfctx() { return host.current_task().tcb()->xfctx; }

  devhost::Task no_block_{{.block_size = int64_t{64} * 1024, .open_first_block = false}};
  devhost::Task small_{{.block_size = 16, .open_first_block = true}};
  devhost::Host host;
  devhost::ServiceLog log{host};

  std::map<std::string, XFINFO> names;  // what xfrname knows
  Script script;
  void* last_handle = nullptr;  // the handle xfrname stored last
  std::string wide_input;       // xfxbin: max(inlen, w) bytes at XFREQ.in
  std::string text_at_xfrdel;   // the result text when xfrdel was called
  bool overran = false;         // a service was given less room than outlen

  // Takes the scratch counts and mark that the checks above compare with, and
  // the result area that the doubles watch (none for a double result). Each
  // routine call starts with it.
  void before(ResultArea* area) {
    watched_ = area;
    mark_before_ = arena().mark();
    allocs_before_ = arena().alloc_calls();
    releases_before_ = arena().release_calls();
  }

 private:
  // Whether `out` can take `len` bytes: the result buffer by its real size,
  // scratch by its current block.
  bool room(const void* out, int len) {
    if (len <= 0) return true;
    if (out == nullptr) return false;
    if (watched_ != nullptr && out == watched_->record()->buf) {
      if (watched_->fixed()) return watched_->record()->maxlen >= len;
      return watched_->pool()->block_size(out) >= len;
    }
    return true;
  }

  int write_output(XFREQ* req) {
    std::string bytes = script.text.value_or(pattern(req->outlen));
    if (static_cast<int64_t>(bytes.size()) > req->outlen) {
      bytes.resize(req->outlen > 0 ? static_cast<size_t>(req->outlen) : 0);
    }
    const int n = static_cast<int>(bytes.size());
    if (!room(req->out, n)) {
      overran = true;
      return 0;
    }
    if (n > 0) memcpy(req->out, bytes.data(), bytes.size());
    return n;
  }

  void install_doubles() {
    log.record<devhost::svc::Znamsuf>(&split_digits);
    log.record<devhost::svc::Wzrlchr>(&read_number);
    log.record<devhost::svc::Xfrname>(
        [this](void*, const char* name, int len, int, XFINFO* info, void** handle) {
          const auto it = names.find(std::string(name, len > 0 ? static_cast<size_t>(len) : 0));
          if (it == names.end()) return 2;
          *info = it->second;
          last_handle = reinterpret_cast<void*>(kHandleBase + uintptr_t{16} * ++resolves_);
          *handle = last_handle;
          return 0;
        });
    log.record<devhost::svc::Xfrdel>([this](void*, void*) {
      text_at_xfrdel = watched_ != nullptr ? std::string(watched_->text()) : std::string();
      return 0;
    });
    log.record<devhost::svc::Xfxbic>([this](XFREQ* req, void*) {
      const int n = write_output(req);
      req->outused = script.outused.value_or(n);
      return script.rc;
    });
    log.record<devhost::svc::Xfxbin>([this](XFREQ* req, void*) {
      const int n = req->inlen > req->w ? req->inlen : req->w;
      wide_input = req->in != nullptr && n > 0
                       ? std::string(static_cast<const char*>(req->in), static_cast<size_t>(n))
                       : std::string();
      if (script.rc == 0) memcpy(req->out, &script.number, sizeof script.number);
      return script.rc;
    });
    log.record<devhost::svc::Xfxbpc>([this](XFREQ* req, void*) {
      write_output(req);
      return script.rc;
    });
    log.record<devhost::svc::Xfxbpn>([this](XFREQ* req, void*) {
      write_output(req);
      return script.rc;
    });
  }

  static int split_digits(int /*mode*/, const char* name, int len, char* base, int baselen,
                          int* width) {
    int cut = len;
    while (cut > 0 && isdigit(static_cast<unsigned char>(name[cut - 1])) != 0) --cut;
    memset(base, ' ', static_cast<size_t>(baselen));
    memcpy(base, name, static_cast<size_t>(cut < baselen ? cut : baselen));
    if (cut == len) return 0;
    int value = 0;
    for (int i = cut; i < len && i < cut + 9; ++i) value = value * 10 + (name[i] - '0');
    *width = value;
    return 1;
  }

  static int read_number(const char* text, int len, int /*zero*/, int* count, int64_t* value) {
    int i = 0;
    while (i < len && text[i] == ' ') ++i;
    const bool minus = i < len && text[i] == '-';
    if (i < len && (text[i] == '-' || text[i] == '+')) ++i;
    int64_t v = 0;
    int digits = 0;
    for (; i < len && isdigit(static_cast<unsigned char>(text[i])) != 0 && digits < 18; ++i) {
      v = v * 10 + (text[i] - '0');
      ++digits;
    }
    *count = digits;
    *value = minus ? -v : v;
    return digits > 0 ? 0 : 1;
  }

  static constexpr uintptr_t kHandleBase = 0x7e5700000000;
  Arena arena_ = Arena::kNoBlock;
  ResultArea* watched_ = nullptr;
  void* mark_before_ = nullptr;
  int allocs_before_ = 0;
  int releases_before_ = 0;
  int resolves_ = 0;
};

}  // namespace modtest
