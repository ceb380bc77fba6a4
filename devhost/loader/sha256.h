// SHA-256 (FIPS 180-4), for the digest qvohost info prints so that an operator
// can match a deployed module file to a build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devhost {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  void update(const void* data, size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  // The digest of everything given; the object is spent afterwards.
  Digest finish();

 private:
  void compress(const uint8_t* block);

  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> block_{};
  size_t used_ = 0;  // bytes waiting in block_
  uint64_t total_ = 0;
};

std::string to_hex(const uint8_t* bytes, size_t size);
// The digest of an open file's bytes, read from its start, in lower-case
// hexadecimal; throws std::runtime_error when the file cannot be read.
std::string sha256_of(int fd);

}  // namespace devhost
