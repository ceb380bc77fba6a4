// Helpers for driving the format engine's services directly: a context,
// inputs that end flush against an inaccessible page (so that reading one
// byte too far faults), and outputs framed by guard bytes that must survive.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/engine/engine.h"

namespace engine_test {

using devhost::engine::ContextPtr;

// A readable area that an unreadable page follows; each text placed in it
// ends flush against that page.
class FlushArena {
 public:
  explicit FlushArena(size_t capacity) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    pages_ = (capacity + page_ - 1) / page_ + 1;
    void* base = mmap(nullptr, (pages_ + 1) * page_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char*>(base);
    mprotect(base_ + pages_ * page_, page_, PROT_NONE);
  }
  FlushArena(const FlushArena&) = delete;
  FlushArena& operator=(const FlushArena&) = delete;
  ~FlushArena() { munmap(base_, (pages_ + 1) * page_); }

  // Copies bytes to the end of the area, over whatever was placed before.
  const char* place(std::string_view bytes) {
    if (bytes.size() > pages_ * page_) throw std::length_error("text too long for the arena");
    char* data = base_ + pages_ * page_ - bytes.size();
    if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
    return data;
  }

 private:
  size_t page_ = 0;
  size_t pages_ = 0;
  char* base_ = nullptr;
};

// One text that ends flush against an unreadable page.
class FlushInput {
 public:
  explicit FlushInput(std::string_view bytes)
      : arena_(bytes.size()), data_(arena_.place(bytes)), size_(static_cast<int>(bytes.size())) {}
  const char* data() const { return data_; }
  int size() const { return size_; }

 private:
  FlushArena arena_;
  const char* data_;
  int size_;
};

// An output area of len bytes (none when len is not above 0) between guards.
class GuardedOutput {
 public:
  static constexpr size_t kGuard = 16;
  static constexpr char kGuardByte = '\xA5';
  static constexpr char kUnwritten = '\x7F';

  explicit GuardedOutput(int len)
      : len_(len > 0 ? static_cast<size_t>(len) : 0), bytes_(len_ + 2 * kGuard, kGuardByte) {
    memset(out(), kUnwritten, len_);
  }
  char* out() { return bytes_.data() + kGuard; }
  std::string text() const { return {bytes_.data() + kGuard, len_}; }
  bool guards_intact() const {
    for (size_t i = 0; i < kGuard; ++i) {
      if (bytes_[i] != kGuardByte || bytes_[kGuard + len_ + i] != kGuardByte) return false;
    }
    return true;
  }

 private:
  size_t len_;
  std::vector<char> bytes_;
};

struct TextResult {
  int rc;
  std::string out;  // the whole output area for formats, the used part for informats
};

struct NumberResult {
  int rc;
  double value;
};

class EngineTest : public ::testing::Test {
 protected:
  void* resolve(std::string_view name, char kind, XFINFO* info = nullptr) {
    XFINFO local{};
    void* handle = nullptr;
    const int rc =
        devhost::engine::svc_xfrname(ctx_.get(), name.data(), static_cast<int>(name.size()), kind,
                                     info ? info : &local, &handle);
    EXPECT_EQ(rc, 0) << "resolving " << kind << " " << name;
    return handle;
  }

  // Formats text through the character format name into outlen bytes.
  TextResult put_char(std::string_view name, std::string_view text, int w, int outlen, int d = 0) {
    GuardedOutput out(outlen);
    XFREQ req{};
    req.w = w;
    req.d = d;
    req.in = inputs_.place(text);
    req.inlen = static_cast<int>(text.size());
    req.out = out.out();
    req.outlen = outlen;
    req.ctl = kXfCtlFormat;
    const int rc = devhost::engine::svc_xfxbpc(&req, resolve(name, 'F'));
    EXPECT_TRUE(out.guards_intact()) << name << " wrote outside its output";
    return {rc, out.text()};
  }

  // Formats v through the numeric format name; outlen defaults to the width.
  TextResult put_num(std::string_view name, double v, int w, int d, int outlen = -2) {
    if (outlen == -2) outlen = w;
    GuardedOutput out(outlen);
    XFREQ req{};
    req.w = w;
    req.d = d;
    req.in = &v;
    req.inlen = sizeof v;
    req.out = out.out();
    req.outlen = outlen;
    req.ctl = kXfCtlFormat;
    const int rc = devhost::engine::svc_xfxbpn(&req, resolve(name, 'F'));
    EXPECT_TRUE(out.guards_intact()) << name << " wrote outside its output";
    return {rc, out.text()};
  }

  // Reads text through the character informat name into at most outlen bytes.
  TextResult read_char(std::string_view name, std::string_view text, int w, int outlen = 256) {
    GuardedOutput out(outlen);
    XFREQ req{};
    req.w = w;
    req.in = inputs_.place(text);
    req.inlen = static_cast<int>(text.size());
    req.out = out.out();
    req.outlen = outlen;
    req.outused = -1;
    const int rc = devhost::engine::svc_xfxbic(&req, resolve(name, 'I'));
    EXPECT_TRUE(out.guards_intact()) << name << " wrote outside its output";
    EXPECT_GE(req.outused, 0);
    EXPECT_LE(req.outused, outlen > 0 ? outlen : 0);
    std::string used = out.text();
    used.resize(static_cast<size_t>(req.outused > 0 ? req.outused : 0));
    return {rc, used};
  }

  // Reads text through the numeric informat name.
  NumberResult read_num(std::string_view name, std::string_view text, int w, int d = 0) {
    double value = -12345.0;
    XFREQ req{};
    req.w = w;
    req.d = d;
    req.in = inputs_.place(text);
    req.inlen = static_cast<int>(text.size());
    req.out = &value;
    req.outlen = sizeof value;
    const int rc = devhost::engine::svc_xfxbin(&req, resolve(name, 'I'));
    return {rc, value};
  }

  ContextPtr ctx_ = devhost::engine::make_context();
  FlushArena inputs_{1 << 21};  // room for texts of two million bytes
};

}  // namespace engine_test
