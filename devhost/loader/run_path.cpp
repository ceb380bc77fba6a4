#include "devhost/loader/run_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace devhost {
namespace {

// Reads what the file holds at the address `address` of a loaded segment.
bool read_address(int fd, const ElfFile& file, uint64_t address, void* out, size_t size) {
  for (const Elf64_Phdr& s : file.segments()) {
    if (s.p_type != PT_LOAD || address < s.p_vaddr || address - s.p_vaddr >= s.p_filesz) continue;
    const uint64_t offset = s.p_offset + (address - s.p_vaddr);
    return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }
  return false;
}

std::string read_text(int fd, const ElfFile& file, uint64_t address) {
  std::string text;
  char c = 0;
  while (text.size() < 4096 && read_address(fd, file, address + text.size(), &c, 1) && c != '\0')
    text += c;
  return text;
}

std::string run_path_in(int fd, const ElfFile& file) {
  uint64_t strings = 0;
  int64_t found = -1;
  int64_t tag = DT_NULL;
  for (const Elf64_Phdr& s : file.segments()) {
    if (s.p_type != PT_DYNAMIC) continue;
    Elf64_Dyn d{};
    for (uint64_t at = 0; at + sizeof d <= s.p_filesz; at += sizeof d) {
      if (pread(fd, &d, sizeof d, static_cast<off_t>(s.p_offset + at)) != sizeof d) break;
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) strings = d.d_un.d_ptr;
      if (d.d_tag == DT_RUNPATH || (d.d_tag == DT_RPATH && tag != DT_RUNPATH)) {
        tag = d.d_tag;
        found = static_cast<int64_t>(d.d_un.d_val);
      }
    }
  }
  if (found < 0 || strings == 0) return "";
  return read_text(fd, file, strings + static_cast<uint64_t>(found));
}

}  // namespace

std::string run_path(const ElfFile& file) {
  const int fd = open(file.descriptor_path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string path = run_path_in(fd, file);
  close(fd);
  return path;
}

std::string origin_note(const ElfFile& file, const std::string& why) {
  const bool names_itself = why.rfind(file.descriptor_path() + ":", 0) == 0;
  if (names_itself || why.find("cannot open shared object file") == std::string::npos) return "";
  const std::string path = run_path(file);
  if (path.find("$ORIGIN") == std::string::npos && path.find("${ORIGIN}") == std::string::npos)
    return "";
  return " (its run path \"" + path +
         "\" cannot name the module's folder: loaded through its open file, the module's "
         "$ORIGIN is /proc/self/fd; put the libraries it needs on the library path, "
         "LD_LIBRARY_PATH)";
}

}  // namespace devhost
