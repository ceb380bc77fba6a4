// A module file opened once and checked, before the dynamic loader sees it,
// to be a whole x86-64 ELF shared object laid out as that loader expects. The
// descriptor stays open: the build ID, the digest and the dynamic loader all
// read through it, so no rename or path expansion can change which file they
// see after the checks.
#pragma once

#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace devhost {

// The most bytes of a run path read from a file.
inline constexpr size_t kMostRunPath = 4096;

class ElfFile {
 public:
  // Opens and checks the file; throws LoadError (kNoFile, kNotSharedObject).
  explicit ElfFile(const std::string& path);
  ~ElfFile();
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  [[nodiscard]] const std::string& path() const { return path_; }
  // The entry address the ELF header records, relative to the load base.
  [[nodiscard]] uint64_t entry() const { return header_.e_entry; }
  [[nodiscard]] const std::vector<Elf64_Phdr>& segments() const { return segments_; }
  // A path that names this open file and nothing else, for dlopen.
  [[nodiscard]] std::string descriptor_path() const;
  // The bytes of the GNU build-ID note, or empty when the file has none.
  [[nodiscard]] std::string gnu_build_id() const;
  // The SHA-256 of the file's bytes, in lower-case hexadecimal.
  [[nodiscard]] std::string sha256() const;
  // The run path the dynamic section names (DT_RUNPATH, else DT_RPATH): the
  // text at its offset in the string table, up to its NUL, to a byte that
  // no loaded segment's file bytes hold, or to kMostRunPath bytes. Empty
  // when the file names none, or it cannot be read.
  [[nodiscard]] std::string run_path() const;
  // Hands the open descriptor over to the caller, who closes it; the build
  // ID, the digest and the run path can no longer be read.
  [[nodiscard]] int release_descriptor() { return std::exchange(fd_, -1); }
  // The file's size when it was opened, and `size` of its bytes from
  // `offset`: false when they cannot all be read.
  [[nodiscard]] uint64_t size() const { return size_; }
  bool read_at(uint64_t offset, void* out, uint64_t size) const;

 private:
  void check_layout() const;
  void read_dynamic_section();
  [[nodiscard]] std::string text_at(uint64_t address, size_t most) const;

  std::string path_;
  uint64_t size_ = 0;  // set by the open, before fd_
  int fd_ = -1;
  Elf64_Ehdr header_{};
  std::vector<Elf64_Phdr> segments_;
  uint64_t strings_ = 0;              // DT_STRTAB: the string table's address
  Elf64_Dyn run_path_{DT_NULL, {0}};  // DT_RUNPATH or DT_RPATH: an offset in it
};

// The GNU build ID of the file at `path`; throws as ElfFile does.
std::string gnu_build_id(const std::string& path);

}  // namespace devhost
