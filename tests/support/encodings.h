// Reference encodings of bytes as digits, computed in the tests independently
// of the engine, and sample bytes to encode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace testsupport {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";
inline constexpr char kBase64Digits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two upper-case hexadecimal digits a byte.
inline std::string hex_of(const std::string& bytes) {
  std::string out;
  for (const unsigned char b : bytes) out += {kHexDigits[b >> 4], kHexDigits[b & 15]};
  return out;
}

// Three octal digits a byte.
inline std::string octal_of(const std::string& bytes) {
  std::string out;
  char triple[4];
  for (const unsigned char b : bytes) {
    (void)std::snprintf(triple, sizeof triple, "%03o", b);
    out += triple;
  }
  return out;
}

// Eight binary digits a byte, the highest bit first.
inline std::string binary_of(const std::string& bytes) {
  std::string out;
  for (const unsigned char b : bytes) {
    for (int bit = 7; bit >= 0; --bit) out += (b >> bit) & 1 ? '1' : '0';
  }
  return out;
}

// Four base64 digits for each three bytes, the last group filled with "=".
inline std::string base64_of(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = 0;
    for (size_t k = 0; k < 3; ++k) {
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (size_t k = 0; k < 4; ++k)
      out += k <= n ? kBase64Digits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// Every byte value at least once, then random bytes, reproducibly.
inline std::string sample_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<char>(i < 256 ? i : gen() & 0xFF));
  }
  return out;
}

}  // namespace testsupport
