/*
 * Checks that a file is a 64-bit little-endian x86-64 ELF shared object and that it is not cut
 * short. The file is opened at its end so that its size is known. The header is then checked,
 * followed by the program header table, and then every load or dynamic segment's file bytes are
 * checked against that size. A file that cannot be opened throws LoadError kNoFile. Every other
 * failure throws kNotSharedObject. The entry address in the header is returned only after all of
 * these checks pass.
 */
#include "devhost/elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "devhost/loader.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

// True when [offset, offset + size) lies within a file of file_size bytes.
bool within(uint64_t offset, uint64_t size, uint64_t file_size) {
  // The comparison is written as size <= file_size - offset, after checking offset <= file_size,
  // so that offset + size can never wrap around. For example, in a file of 1000 bytes, an offset
  // of 900 with a size of 100 passes, but a size of 101 fails.
  return offset <= file_size && size <= file_size - offset;
}

Elf64_Ehdr read_header(std::ifstream& file, const std::string& path) {
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
  // The gcount test rejects a file shorter than the header before its magic bytes are trusted.
  const bool elf = file.gcount() == sizeof header &&
                   std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
                   header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB;
  if (!elf) {
    throw LoadError(Kind::kNotSharedObject, path + " is not a shared object: no 64-bit ELF header");
  }
  if (header.e_type != ET_DYN || header.e_machine != EM_X86_64) {
    throw LoadError(Kind::kNotSharedObject, path + " is not a shared object for x86-64 (ELF type " +
                                                std::to_string(header.e_type) + ", machine " +
                                                std::to_string(header.e_machine) + ")");
  }
  return header;
}

[[noreturn]] void throw_truncated(const std::string& path) {
  throw LoadError(Kind::kNotSharedObject,
                  path + " is not a whole shared object: it ends before its segments do");
}

void check_segments(std::ifstream& file, const Elf64_Ehdr& header, uint64_t file_size,
                    const std::string& path) {
  // e_phnum is 16 bits wide, so this product cannot overflow 64 bits.
  const uint64_t table_size = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  // A different entry size would make reading the table as an array of Elf64_Phdr misread every
  // entry.
  if (header.e_phentsize != sizeof(Elf64_Phdr) || !within(header.e_phoff, table_size, file_size)) {
    throw_truncated(path);
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  file.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(table_size));
  if (!file) throw_truncated(path);
  for (const Elf64_Phdr& s : segments) {
    // Only the file bytes, p_filesz, need to lie within the file. The loader maps these two
    // segment types from the file.
    if ((s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC) &&
        !within(s.p_offset, s.p_filesz, file_size)) {
      throw_truncated(path);
    }
  }
}

}  // namespace

uint64_t checked_elf_entry(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw LoadError(Kind::kNoFile, path + ": no such file, or not readable");
  const std::streamoff end = file.tellg();
  file.seekg(0);
  const Elf64_Ehdr header = read_header(file, path);
  // A failed tellg gives -1, which is treated as an empty file so that the range checks fail.
  check_segments(file, header, end > 0 ? static_cast<uint64_t>(end) : 0, path);
  return header.e_entry;
}

}  // namespace devhost
