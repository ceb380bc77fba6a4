// Copies of a shared object with one field of one program header changed, for
// tests of the checks made before the dynamic loader sees a file.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// The bytes of `path` with the field at `field` (an offsetof in Elf64_Phdr)
// of the first program header of type `type` set to `value`.
template <typename T>
std::string with_segment_field(const std::string& path, uint32_t type, size_t field, T value) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  std::string elf = bytes.str();
  Elf64_Ehdr header{};
  std::memcpy(&header, elf.data(), sizeof header);
  for (size_t i = 0; i < header.e_phnum; ++i) {
    const size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
    Elf64_Phdr segment{};
    std::memcpy(&segment, elf.data() + at, sizeof segment);
    if (segment.p_type != type) continue;
    std::memcpy(elf.data() + at + field, &value, sizeof value);
    return elf;
  }
  throw std::runtime_error(path + " has no program header of type " + std::to_string(type));
}

// The two single-field changes the dynamic loader would fault on.
inline std::string with_first_load_retyped(const std::string& path) {
  return with_segment_field(path, PT_LOAD, offsetof(Elf64_Phdr, p_type), uint32_t{PT_NOTE});
}

inline std::string with_dynamic_moved_out(const std::string& path) {
  return with_segment_field(path, PT_DYNAMIC, offsetof(Elf64_Phdr, p_vaddr), uint64_t{1} << 32);
}

}  // namespace testsupport
