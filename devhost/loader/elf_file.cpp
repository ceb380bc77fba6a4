#include "devhost/loader/elf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "devhost/loader/load_error.h"
#include "devhost/loader/sha256.h"
#include "devhost/runtime/system_calls.h"

namespace devhost {
namespace {

using Kind = LoadError::Kind;

// True when [offset, offset + size) lies within a file of file_size bytes.
bool within(uint64_t offset, uint64_t size, uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

// True when [address, address + size) lies in the memory of a loaded segment.
bool in_loaded(const std::vector<Elf64_Phdr>& segments, uint64_t address, uint64_t size) {
  return std::any_of(segments.begin(), segments.end(), [&](const Elf64_Phdr& s) {
    return s.p_type == PT_LOAD && address >= s.p_vaddr &&
           within(address - s.p_vaddr, size, s.p_memsz);
  });
}

// True when the file bytes of `part` are the ones a loaded segment maps at
// its address, so that what is read from the file is what the dynamic loader
// finds in memory.
bool mapped_from_own_offset(const std::vector<Elf64_Phdr>& segments, const Elf64_Phdr& part) {
  return std::any_of(segments.begin(), segments.end(), [&](const Elf64_Phdr& s) {
    return s.p_type == PT_LOAD && part.p_vaddr >= s.p_vaddr && part.p_offset >= s.p_offset &&
           part.p_vaddr - s.p_vaddr == part.p_offset - s.p_offset &&
           within(part.p_offset - s.p_offset, part.p_filesz, s.p_filesz);
  });
}

// The index of the last memory page a loaded segment reaches; one that
// would run past the end of the address space reaches its last page.
uint64_t last_page(const Elf64_Phdr& s, uint64_t page_size) {
  const uint64_t reach = s.p_memsz - 1;
  const uint64_t last = reach > UINT64_MAX - s.p_vaddr ? UINT64_MAX : s.p_vaddr + reach;
  return last / page_size;
}

// The first loaded segment whose file bytes hold `address`, or null.
const Elf64_Phdr* file_bytes_holding(const std::vector<Elf64_Phdr>& segments, uint64_t address) {
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type == PT_LOAD && address >= s.p_vaddr && address - s.p_vaddr < s.p_filesz) return &s;
  }
  return nullptr;
}

[[noreturn]] void not_shared_object(const std::string& path, const std::string& detail) {
  throw LoadError(Kind::kNotSharedObject, path, "not a shared object" + detail);
}

// A layout the dynamic loader would fault on rather than refuse.
[[noreturn]] void malformed(const std::string& path, const std::string& why) {
  throw LoadError(Kind::kNotSharedObject, path, "a malformed shared object: " + why);
}

[[noreturn]] void truncated(const std::string& path) {
  throw LoadError(Kind::kNotSharedObject, path,
                  "not a whole shared object: it ends before its segments do");
}

// Opens a regular file for reading and gives its size; a FIFO must not block the open.
// A descriptor that took the number of a closed standard stream is moved off
// it: there the host's own reads of standard input, or its messages, would
// reach the module file.
int open_regular(const std::string& path, uint64_t& size) {
  const int fd = move_above_standard(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd < 0) throw LoadError(Kind::kNoFile, path, std::strerror(errno));
  struct stat st {};
  const int why = fstat(fd, &st) != 0    ? errno
                  : S_ISDIR(st.st_mode)  ? EISDIR
                  : !S_ISREG(st.st_mode) ? -1
                                         : 0;
  if (why == 0) {
    size = static_cast<uint64_t>(st.st_size);
    return fd;
  }
  close(fd);
  throw LoadError(Kind::kNoFile, path, why > 0 ? std::strerror(why) : "not a regular file");
}

// The dynamic-section entries the dynamic loader follows while it maps the
// file, before it runs any of the module's code.
bool is_address_tag(int64_t tag) {
  switch (tag) {
    case DT_HASH:
    case DT_GNU_HASH:
    case DT_STRTAB:
    case DT_SYMTAB:
    case DT_RELA:
    case DT_REL:
    case DT_JMPREL:
    case DT_VERSYM:
    case DT_VERNEED:
    case DT_VERDEF:
    case DT_INIT:
    case DT_FINI:
    case DT_INIT_ARRAY:
    case DT_FINI_ARRAY:
      return true;
    default:
      return false;
  }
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

ElfFile::ElfFile(const std::string& path) : path_(path), fd_(open_regular(path, size_)) {
  try {
    const bool elf = read_at(0, &header_, sizeof header_) &&
                     std::memcmp(header_.e_ident, ELFMAG, SELFMAG) == 0 &&
                     header_.e_ident[EI_CLASS] == ELFCLASS64 &&
                     header_.e_ident[EI_DATA] == ELFDATA2LSB;
    if (!elf) not_shared_object(path, ": no 64-bit ELF header");
    if (header_.e_type != ET_DYN || header_.e_machine != EM_X86_64) {
      not_shared_object(path, " for x86-64 (ELF type " + std::to_string(header_.e_type) +
                                  ", machine " + std::to_string(header_.e_machine) + ")");
    }
    const uint64_t table_size = uint64_t{header_.e_phnum} * sizeof(Elf64_Phdr);
    if (header_.e_phentsize != sizeof(Elf64_Phdr) || !within(header_.e_phoff, table_size, size_)) {
      truncated(path);
    }
    segments_.resize(header_.e_phnum);
    if (!read_at(header_.e_phoff, segments_.data(), table_size)) truncated(path);
    check_layout();
    read_dynamic_section();
  } catch (...) {
    close(fd_);
    throw;
  }
}

ElfFile::~ElfFile() {
  if (fd_ >= 0) close(fd_);
}

bool ElfFile::read_at(uint64_t offset, void* out, uint64_t size) const {
  return read_fully_at(fd_, out, size, offset);
}

// What the dynamic loader takes on trust when it maps the file: every loaded
// segment within the file and in address order, at least one of them, no
// two on one page (the one mapped later would silently replace part of the
// other), and the dynamic section inside one, at the file offset it is
// mapped from.
void ElfFile::check_layout() const {
  const auto page_size = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t loads = 0;
  uint64_t last_address = 0;
  uint64_t next_free_page = 0;  // the first page above those the segments so far reach
  for (const Elf64_Phdr& s : segments_) {
    if ((s.p_type == PT_LOAD || s.p_type == PT_DYNAMIC) && !within(s.p_offset, s.p_filesz, size_)) {
      truncated(path_);
    }
    if (s.p_type != PT_LOAD) continue;
    if (loads++ > 0 && s.p_vaddr < last_address) {
      malformed(path_, "its loaded segments are not in address order");
    }
    last_address = s.p_vaddr;
    if (s.p_memsz == 0) continue;
    if (s.p_vaddr / page_size < next_free_page) malformed(path_, "its loaded segments overlap");
    next_free_page = std::max(next_free_page, last_page(s, page_size) + 1);
  }
  if (loads == 0) malformed(path_, "it has no loaded segment");
  for (const Elf64_Phdr& s : segments_) {
    if (s.p_type != PT_DYNAMIC) continue;
    if (!in_loaded(segments_, s.p_vaddr, s.p_memsz)) {
      malformed(path_, "its dynamic section lies outside its loaded segments");
    }
    if (!mapped_from_own_offset(segments_, s)) {
      malformed(path_, "its dynamic section's file offset does not match its address");
    }
  }
}

// The tables the dynamic section points at (symbols, strings, hash,
// relocations) are read while the file is mapped: each must lie in a loaded
// segment, or the dynamic loader faults on them. On the way, the entries
// run_path() reads are kept: the last string table and the last DT_RUNPATH,
// else the last DT_RPATH, which the dynamic loader ignores beside a DT_RUNPATH.
void ElfFile::read_dynamic_section() {
  for (const Elf64_Phdr& s : segments_) {
    if (s.p_type != PT_DYNAMIC) continue;
    Elf64_Dyn d{};
    for (uint64_t at = 0; at + sizeof d <= s.p_filesz; at += sizeof d) {
      if (!read_at(s.p_offset + at, &d, sizeof d)) truncated(path_);
      if (d.d_tag == DT_NULL) break;
      if (is_address_tag(d.d_tag) && !in_loaded(segments_, d.d_un.d_ptr, 1)) {
        malformed(path_, "its dynamic section points outside its loaded segments");
      }
      if (d.d_tag == DT_STRTAB) strings_ = d.d_un.d_ptr;
      if (d.d_tag == DT_RUNPATH || (d.d_tag == DT_RPATH && run_path_.d_tag != DT_RUNPATH)) {
        run_path_ = d;
      }
    }
  }
}

std::string ElfFile::descriptor_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::string ElfFile::gnu_build_id() const {
  for (const Elf64_Phdr& s : segments_) {
    if (s.p_type != PT_NOTE || !within(s.p_offset, s.p_filesz, size_)) continue;
    std::vector<char> notes(s.p_filesz);
    if (!read_at(s.p_offset, notes.data(), notes.size())) return "";
    std::string id = build_id_in(notes, s.p_align == 8 ? 8 : 4);
    if (!id.empty()) return id;
  }
  return "";
}

std::string ElfFile::sha256() const { return sha256_of(fd_); }

// An offset with its top bit set lies in no string table.
std::string ElfFile::run_path() const {
  const uint64_t offset = run_path_.d_un.d_val;
  if (run_path_.d_tag == DT_NULL || strings_ == 0 || offset > INT64_MAX) return "";
  return text_at(strings_ + offset, kMostRunPath);
}

// The text at `address`, each byte read where the first loaded segment whose
// file bytes hold its address puts it; the address after the highest is 0.
// Read a block at a time: the rest of one segment's file bytes after an
// address it holds first hold no address of a segment listed before it, as
// none of those starts at a higher one (check_layout).
std::string ElfFile::text_at(uint64_t address, size_t most) const {
  std::string text;
  while (text.size() < most) {
    const Elf64_Phdr* s = file_bytes_holding(segments_, address);
    if (s == nullptr) break;
    const uint64_t in = address - s->p_vaddr;
    uint64_t n = std::min<uint64_t>(most - text.size(), s->p_filesz - in);
    if (n - 1 > UINT64_MAX - address) n = UINT64_MAX - address + 1;  // up to the top
    const size_t had = text.size();
    text.resize(had + n);
    if (!read_at(s->p_offset + in, text.data() + had, n)) {
      text.resize(had);
      break;
    }
    if (const size_t nul = text.find('\0', had); nul != std::string::npos) {
      text.resize(nul);
      break;
    }
    address += n;
  }
  return text;
}

std::string gnu_build_id(const std::string& path) { return ElfFile(path).gnu_build_id(); }

}  // namespace devhost
