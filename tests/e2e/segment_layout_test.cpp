// Program headers that agree with the file's address checks but not with how
// the dynamic loader maps the file: qvohost must refuse the copy with a clear
// error (exit 3) rather than crash in the dynamic loader or in a call.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/run_command.h"

namespace e2e {
namespace {

bool is_code(const Elf64_Phdr& p) { return p.p_type == PT_LOAD && (p.p_flags & PF_X) != 0; }
bool is_writable(const Elf64_Phdr& p) { return p.p_type == PT_LOAD && (p.p_flags & PF_W) != 0; }
bool is_dynamic(const Elf64_Phdr& p) { return p.p_type == PT_DYNAMIC; }

// The bytes of a shared object, with its program headers and dynamic entries
// to change in place.
class ElfCopy {
 public:
  explicit ElfCopy(const char* path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    bytes_ = bytes.str();
  }

  // The index of the first program header `pick` accepts.
  size_t segment(bool (*pick)(const Elf64_Phdr&)) const {
    for (size_t i = 0; i < header().e_phnum; ++i) {
      if (pick(phdr(i))) return i;
    }
    throw std::runtime_error("no such program header");
  }

  Elf64_Phdr phdr(size_t i) const { return read<Elf64_Phdr>(phdr_at(i)); }
  void set_phdr(size_t i, const Elf64_Phdr& p) { write(phdr_at(i), p); }

  // Sets the value of the first dynamic entry tagged `tag`.
  void set_dynamic(int64_t tag, uint64_t value) {
    const Elf64_Phdr dynamic = phdr(segment(is_dynamic));
    for (size_t at = dynamic.p_offset; at < dynamic.p_offset + dynamic.p_filesz;
         at += sizeof(Elf64_Dyn)) {
      auto d = read<Elf64_Dyn>(at);
      if (d.d_tag != tag) continue;
      d.d_un.d_val = value;
      write(at, d);
      return;
    }
    throw std::runtime_error("no such dynamic entry");
  }

  // The file offset of the first 8-aligned run of `n` zero bytes.
  size_t zeros(size_t n) const {
    for (size_t at = 0; at + n <= bytes_.size(); at += 8) {
      if (bytes_.find_first_not_of('\0', at) >= at + n) return at;
    }
    throw std::runtime_error("no run of zero bytes");
  }

  std::string write_to(const std::string& path) const {
    std::ofstream(path, std::ios::binary) << bytes_;
    return path;
  }

 private:
  Elf64_Ehdr header() const { return read<Elf64_Ehdr>(0); }
  size_t phdr_at(size_t i) const { return header().e_phoff + i * sizeof(Elf64_Phdr); }

  template <typename T>
  T read(size_t at) const {
    T value{};
    std::memcpy(&value, bytes_.data() + at, sizeof value);
    return value;
  }
  template <typename T>
  void write(size_t at, const T& value) {
    std::memcpy(bytes_.data() + at, &value, sizeof value);
  }

  std::string bytes_;
};

// The code segment stretched over the read-only data that follows it, so that
// rzvercn1 (data) passes for code and a call to it faults.
ElfCopy code_over_data() {
  ElfCopy elf(BROKEN_DATA_VERSION_PATH);
  const size_t code = elf.segment(is_code);
  const size_t data = code + 1;
  Elf64_Phdr p = elf.phdr(code);
  p.p_memsz = elf.phdr(data).p_vaddr + elf.phdr(data).p_memsz - p.p_vaddr;
  elf.set_phdr(code, p);
  return elf;
}

// The last read-only segment of the module reaching one byte into the first
// page of the writable segment, whose bytes start further on in that page.
ElfCopy read_only_onto_data_page() {
  ElfCopy elf(QVO_MODULE_PATH);
  const size_t data = elf.segment(is_writable);
  const size_t before = data - 1;
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t data_page = elf.phdr(data).p_vaddr / page * page;
  Elf64_Phdr p = elf.phdr(before);
  EXPECT_LT(p.p_vaddr + p.p_memsz, data_page);  // apart in the module as built
  EXPECT_LT(data_page, elf.phdr(data).p_vaddr);
  p.p_memsz = data_page + 1 - p.p_vaddr;
  elf.set_phdr(before, p);
  return elf;
}

// A wild string table, and the dynamic section's file offset pointed at zero
// bytes (an empty dynamic section), while its address still maps the real one.
ElfCopy dynamic_read_elsewhere() {
  ElfCopy elf(QVO_MODULE_PATH);
  elf.set_dynamic(DT_STRTAB, 0x4141414141414141);
  const size_t dynamic = elf.segment(is_dynamic);
  Elf64_Phdr p = elf.phdr(dynamic);
  p.p_offset = elf.zeros(2 * sizeof(Elf64_Dyn));
  elf.set_phdr(dynamic, p);
  return elf;
}

TEST(SegmentLayoutTest, RefusesWhatTheDynamicLoaderWouldMapDifferently) {
  const struct {
    const char* what;
    ElfCopy elf;
    const char* message;
  } cases[] = {
      {"code stretched over read-only data", code_over_data(), "its loaded segments overlap"},
      {"segments apart but on one page", read_only_onto_data_page(), "its loaded segments overlap"},
      {"dynamic section read from elsewhere", dynamic_read_elsewhere(),
       "its dynamic section's file offset does not match its address"},
  };
  const std::string prefix = ::testing::TempDir() + std::to_string(getpid()) + "_layout_";
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.elf.write_to(prefix + std::to_string(++n) + ".so");
    const testsupport::Exit r = testsupport::run_command(
        QVOHOST_PATH, {"info", "--module=" + path}, "", testsupport::environment_with_module(""));
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qvohost: cannot load the module '" + path + "'" +
                         " (from the command line): a malformed shared object: " + c.message +
                         "\n");
    (void)std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace e2e
