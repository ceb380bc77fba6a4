// Program headers that agree with the file's address checks but not with how
// the dynamic loader maps the file: qvohost must refuse the copy with a clear
// error (exit 3) rather than crash in the dynamic loader or in a call.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/elf_patch.h"
#include "tests/support/run_command.h"

namespace e2e {
namespace {

bool is_code(const Elf64_Phdr& p) { return p.p_type == PT_LOAD && (p.p_flags & PF_X) != 0; }
bool is_writable(const Elf64_Phdr& p) { return p.p_type == PT_LOAD && (p.p_flags & PF_W) != 0; }
using testsupport::ElfBytes;

// The code segment stretched over the read-only data that follows it, so that
// rzvercn1 (data) passes for code and a call to it faults.
ElfBytes code_over_data() {
  ElfBytes elf(BROKEN_DATA_VERSION_PATH);
  const size_t code = elf.segment_where(is_code);
  const size_t data = code + 1;
  Elf64_Phdr p = elf.phdr(code);
  p.p_memsz = elf.phdr(data).p_vaddr + elf.phdr(data).p_memsz - p.p_vaddr;
  elf.set_phdr(code, p);
  return elf;
}

// The last read-only segment of the module reaching one byte into the first
// page of the writable segment, whose bytes start further on in that page.
ElfBytes read_only_onto_data_page() {
  ElfBytes elf(QVO_MODULE_PATH);
  const size_t data = elf.segment_where(is_writable);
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
ElfBytes dynamic_read_elsewhere() {
  ElfBytes elf(QVO_MODULE_PATH);
  elf.set_dynamic(DT_STRTAB, 0x4141414141414141);
  const size_t dynamic = elf.segment(PT_DYNAMIC);
  Elf64_Phdr p = elf.phdr(dynamic);
  p.p_offset = elf.zeros(2 * sizeof(Elf64_Dyn));
  elf.set_phdr(dynamic, p);
  return elf;
}

TEST(SegmentLayoutTest, RefusesWhatTheDynamicLoaderWouldMapDifferently) {
  const struct {
    const char* what;
    ElfBytes elf;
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
    const std::string path = prefix + std::to_string(++n) + ".so";
    std::ofstream(path, std::ios::binary) << c.elf.bytes;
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
