// Copies of a shared object with its headers or dynamic entries changed, for
// tests of the checks made before the dynamic loader sees a file and of what
// happens when the dynamic loader itself fails on one.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testsupport {

// The bytes of a shared object, read and changed in place by file offset.
struct ElfBytes {
  std::string bytes;

  explicit ElfBytes(const std::string& path) {
    std::ostringstream in;
    in << std::ifstream(path, std::ios::binary).rdbuf();
    bytes = in.str();
  }

  template <typename T>
  T get(size_t at) const {
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  }
  template <typename T>
  void put(size_t at, const T& value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
  }

  // The file offset of program header `i`, and that header.
  size_t phdr_at(size_t i) const { return get<Elf64_Ehdr>(0).e_phoff + i * sizeof(Elf64_Phdr); }
  Elf64_Phdr phdr(size_t i) const { return get<Elf64_Phdr>(phdr_at(i)); }
  void set_phdr(size_t i, const Elf64_Phdr& p) { put(phdr_at(i), p); }

  // The index of the first program header `pick` accepts.
  template <typename Pick>
  size_t segment_where(Pick pick) const {
    for (size_t i = 0; i < get<Elf64_Ehdr>(0).e_phnum; ++i) {
      if (pick(phdr(i))) return i;
    }
    throw std::runtime_error("no such program header");
  }
  // The index of the first program header of `type`.
  size_t segment(uint32_t type) const {
    return segment_where([type](const Elf64_Phdr& p) { return p.p_type == type; });
  }

  // The file offset of the first dynamic entry tagged `tag`.
  size_t dynamic(int64_t tag) const {
    const Elf64_Phdr table = phdr(segment(PT_DYNAMIC));
    for (size_t at = table.p_offset; at + sizeof(Elf64_Dyn) <= table.p_offset + table.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      const auto d = get<Elf64_Dyn>(at);
      if (d.d_tag == tag) return at;
      if (d.d_tag == DT_NULL) break;
    }
    throw std::runtime_error("no dynamic entry " + std::to_string(tag));
  }
  void set_dynamic(int64_t tag, uint64_t value) {
    put(dynamic(tag) + offsetof(Elf64_Dyn, d_un), value);
  }

  // The file offset of the loaded address `address`.
  size_t offset_of(uint64_t address) const {
    for (size_t i = 0; i < get<Elf64_Ehdr>(0).e_phnum; ++i) {
      const Elf64_Phdr s = phdr(i);
      if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz)
        return s.p_offset + (address - s.p_vaddr);
    }
    throw std::runtime_error("address outside the loaded segments");
  }

  // The file offset of the first bucket of the GNU hash table that holds no
  // symbol: a lookup by name never reads it, only a walk of every bucket does.
  size_t empty_gnu_hash_bucket() const {
    const size_t table = offset_of(get<Elf64_Dyn>(dynamic(DT_GNU_HASH)).d_un.d_ptr);
    const auto buckets = get<uint32_t>(table);
    const auto bloom_words = get<uint32_t>(table + 8);
    const size_t first = table + 16 + size_t{bloom_words} * 8;
    for (size_t i = 0; i < buckets; ++i) {
      if (get<uint32_t>(first + i * 4) == 0) return first + i * 4;
    }
    throw std::runtime_error("no empty bucket");
  }

  // The file offset of the first 8-aligned run of `n` zero bytes.
  size_t zeros(size_t n) const {
    for (size_t at = 0; at + n <= bytes.size(); at += 8) {
      if (bytes.find_first_not_of('\0', at) >= at + n) return at;
    }
    throw std::runtime_error("no run of zero bytes");
  }
};

// The bytes of `path` with the field at `field` (an offsetof in Elf64_Phdr)
// of the first program header of type `type` set to `value`.
template <typename T>
std::string with_segment_field(const std::string& path, uint32_t type, size_t field, T value) {
  ElfBytes elf(path);
  elf.put(elf.phdr_at(elf.segment(type)) + field, value);
  return elf.bytes;
}

// The two single-field changes the dynamic loader would fault on.
inline std::string with_first_load_retyped(const std::string& path) {
  return with_segment_field(path, PT_LOAD, offsetof(Elf64_Phdr, p_type), uint32_t{PT_NOTE});
}

inline std::string with_dynamic_moved_out(const std::string& path) {
  return with_segment_field(path, PT_DYNAMIC, offsetof(Elf64_Phdr, p_vaddr), uint64_t{1} << 32);
}

}  // namespace testsupport
