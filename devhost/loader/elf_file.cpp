#include "devhost/loader/elf_file.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "devhost/loader/loader.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

// True when [offset, offset + size) lies within a file of file_size bytes.
bool within(uint64_t offset, uint64_t size, uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

Elf64_Ehdr read_header(std::ifstream& file, const std::string& path) {
  Elf64_Ehdr header{};
  file.read(reinterpret_cast<char*>(&header), sizeof header);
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

// The program headers, each loaded or dynamic segment checked to lie within the file.
std::vector<Elf64_Phdr> read_segments(std::ifstream& file, const Elf64_Ehdr& header,
                                      uint64_t file_size, const std::string& path) {
  const uint64_t table_size = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (header.e_phentsize != sizeof(Elf64_Phdr) || !within(header.e_phoff, table_size, file_size)) {
    throw_truncated(path);
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  file.seekg(static_cast<std::streamoff>(header.e_phoff));
  file.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(table_size));
  if (!file) throw_truncated(path);
  for (const Elf64_Phdr& s : segments) {
    if ((s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC) &&
        !within(s.p_offset, s.p_filesz, file_size)) {
      throw_truncated(path);
    }
  }
  return segments;
}

struct ElfFile {
  std::ifstream file;
  Elf64_Ehdr header{};
  std::vector<Elf64_Phdr> segments;
  uint64_t size = 0;
};

ElfFile open_elf(const std::string& path) {
  ElfFile elf;
  elf.file.open(path, std::ios::binary | std::ios::ate);
  if (!elf.file) throw LoadError(Kind::kNoFile, path + ": no such file, or not readable");
  const std::streamoff end = elf.file.tellg();
  elf.size = end > 0 ? static_cast<uint64_t>(end) : 0;
  elf.file.seekg(0);
  elf.header = read_header(elf.file, path);
  elf.segments = read_segments(elf.file, elf.header, elf.size, path);
  return elf;
}

uint64_t padded(uint64_t size, uint64_t align) { return (size + align - 1) / align * align; }

// The descriptor of the GNU build-ID note among the notes of one segment, or empty.
std::string build_id_in(const std::vector<char>& notes, uint64_t align) {
  uint64_t at = 0;
  while (at <= notes.size() && notes.size() - at >= sizeof(Elf64_Nhdr)) {
    Elf64_Nhdr note{};
    std::memcpy(&note, notes.data() + at, sizeof note);
    const uint64_t name_at = at + sizeof note;
    const uint64_t desc_at = name_at + padded(note.n_namesz, align);
    if (!within(desc_at, note.n_descsz, notes.size())) return "";
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == sizeof ELF_NOTE_GNU &&
        std::memcmp(notes.data() + name_at, ELF_NOTE_GNU, sizeof ELF_NOTE_GNU) == 0) {
      return {notes.data() + desc_at, note.n_descsz};
    }
    at = desc_at + padded(note.n_descsz, align);
  }
  return "";
}

}  // namespace

uint64_t checked_elf_entry(const std::string& path) { return open_elf(path).header.e_entry; }

std::string gnu_build_id(const std::string& path) {
  ElfFile elf = open_elf(path);
  for (const Elf64_Phdr& s : elf.segments) {
    if (s.p_type != PT_NOTE || !within(s.p_offset, s.p_filesz, elf.size)) continue;
    std::vector<char> notes(s.p_filesz);
    elf.file.seekg(static_cast<std::streamoff>(s.p_offset));
    elf.file.read(notes.data(), static_cast<std::streamsize>(notes.size()));
    if (!elf.file) return "";
    std::string id = build_id_in(notes, s.p_align == 8 ? 8 : 4);
    if (!id.empty()) return id;
  }
  return "";
}

}  // namespace devhost
