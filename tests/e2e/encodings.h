// Reference encodings computed in the tests, independent of the engine.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace e2e {

inline std::string hex_of(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    (void)std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

inline std::string octal_of(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    (void)std::snprintf(buf, sizeof buf, "%03o", b);
    out += buf;
  }
  return out;
}

inline std::string binary_of(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    for (int bit = 7; bit >= 0; --bit) out.push_back((b >> bit) & 1 ? '1' : '0');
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

}  // namespace e2e
