// Helpers shared by the fuzz targets: byte blocks of exactly the size under
// test, doubles built from fuzzer bytes, and a check that stops the run.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/asan_interface.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// Stops the run with a message; libFuzzer keeps the input that got here.
[[noreturn]] inline void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "\n*** check failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok) fail(what, detail);
}

inline std::string hex(const void* p, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

// A heap block of exactly `size` bytes, starting `offset` (0 to 7) bytes past
// an 8-byte boundary. The bytes before the start are poisoned, so under
// AddressSanitizer a read or write of one byte outside the block is caught
// at either end and at every alignment.
class ExactBytes {
 public:
  ExactBytes(const void* bytes, size_t size, size_t offset = 0)
      : offset_(offset % 8), size_(size), block_(new unsigned char[offset_ + size]) {
    if (size > 0) std::memcpy(data(), bytes, size);
    ASAN_POISON_MEMORY_REGION(block_.get(), offset_);
  }
  explicit ExactBytes(const std::vector<uint8_t>& bytes, size_t offset = 0)
      : ExactBytes(bytes.data(), bytes.size(), offset) {}
  ExactBytes(const ExactBytes&) = delete;
  ExactBytes& operator=(const ExactBytes&) = delete;
  ~ExactBytes() { ASAN_UNPOISON_MEMORY_REGION(block_.get(), offset_); }

  char* data() { return reinterpret_cast<char*>(block_.get() + offset_); }
  const char* data() const { return reinterpret_cast<const char*>(block_.get() + offset_); }
  int size() const { return static_cast<int>(size_); }
  std::string str() const { return {data(), size_}; }

 private:
  size_t offset_;
  size_t size_;
  std::unique_ptr<unsigned char[]> block_;
};

// Text whose bytes favour what the routines look for: blanks, "$", "-",
// ".", digits, letters, NUL and high bytes, unless the raw bytes are taken.
inline std::vector<uint8_t> text_bytes(FuzzedDataProvider& in, size_t max_len) {
  const auto len = in.ConsumeIntegralInRange<size_t>(0, max_len);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(len);
  if (in.ConsumeBool()) return bytes;
  static constexpr std::array<uint8_t, 16> kAlphabet = {' ', ' ', ' ', '$', '-', '.',  '0',  '5',
                                                        '9', 'a', 'X', 'f', 0,   0xE9, 0xFF, '\t'};
  for (auto& b : bytes) b = kAlphabet[b % kAlphabet.size()];
  return bytes;
}

// A double as a width or decimals argument: raw bits (NaN payloads,
// infinities, subnormals, huge), a small value with a fraction, a boundary
// value, or any int.
inline double number(FuzzedDataProvider& in) {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr std::array kBoundaries = {std::numeric_limits<double>::quiet_NaN(),
                                             kInf,
                                             -kInf,
                                             -0.0,
                                             0.0,
                                             -1.0,
                                             -0.5,
                                             -1.5,
                                             2147483647.0,
                                             2147483647.5,
                                             2147483648.0,
                                             -2147483647.0,
                                             -2147483648.0,
                                             1e300,
                                             32767.0,
                                             32768.0,
                                             40000.0,
                                             10.9};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return std::bit_cast<double>(in.ConsumeIntegral<uint64_t>());
    case 1:
      return in.ConsumeIntegralInRange<int>(-4, 80) + in.ConsumeIntegralInRange<int>(0, 3) / 4.0;
    case 2:
      return in.PickValueInArray(kBoundaries);
    default:
      return in.ConsumeIntegral<int32_t>();
  }
}

}  // namespace fuzz
