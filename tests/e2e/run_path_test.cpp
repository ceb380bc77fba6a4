// The run path read from a module file (ElfFile::run_path): the string its
// dynamic section names, read only where a loaded segment's file bytes put it.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "devhost/loader/elf_file.h"
#include "tests/support/elf_patch.h"

namespace e2e {
namespace {

using testsupport::ElfBytes;

// The module as built; its run path is "$ORIGIN".
ElfBytes module() { return ElfBytes(QVO_MODULE_PATH); }

uint64_t string_table(const ElfBytes& elf) {
  return elf.get<Elf64_Dyn>(elf.dynamic(DT_STRTAB)).d_un.d_ptr;
}

// The first loaded segment whose flags are `flags`.
Elf64_Phdr loaded(const ElfBytes& elf, uint32_t flags) {
  return elf.phdr(elf.segment_where(
      [flags](const Elf64_Phdr& p) { return p.p_type == PT_LOAD && p.p_flags == flags; }));
}

// The run path pointed at `address`.
ElfBytes run_path_to(uint64_t address) {
  ElfBytes elf = module();
  elf.set_dynamic(DT_RUNPATH, address - string_table(elf));
  return elf;
}

// The run path pointed at `address`, where `text` is planted.
ElfBytes run_path_at(uint64_t address, const std::string& text) {
  ElfBytes elf = run_path_to(address);
  elf.bytes.replace(elf.offset_of(address), text.size(), text);
  return elf;
}

// The DT_RUNPATH entry tagged `tag` instead.
ElfBytes retagged(int64_t tag) {
  ElfBytes elf = module();
  elf.put(elf.dynamic(DT_RUNPATH), tag);
  return elf;
}

// A DT_RPATH naming the module's first needed library, in the entry after the DT_RUNPATH.
ElfBytes with_later_rpath() {
  ElfBytes elf = module();
  const size_t after = elf.dynamic(DT_RUNPATH) + sizeof(Elf64_Dyn);
  EXPECT_NE(elf.get<Elf64_Dyn>(after).d_tag, DT_NULL);
  elf.put(after, Elf64_Dyn{DT_RPATH, {elf.get<Elf64_Dyn>(elf.dynamic(DT_NEEDED)).d_un.d_val}});
  return elf;
}

// "tail" in the last bytes the first segment maps from the file, more text after them.
ElfBytes unterminated_at_segment_end() {
  const Elf64_Phdr first = loaded(module(), PF_R);
  ElfBytes elf = run_path_at(first.p_vaddr + first.p_filesz - 4, "tail");
  elf.bytes.replace(first.p_offset + first.p_filesz, 5, std::string("MORE\0", 5));
  return elf;
}

// Past the file bytes of the writable segment, in the zeroed memory after them.
ElfBytes in_memory_only() {
  const Elf64_Phdr data = loaded(module(), PF_R | PF_W);
  EXPECT_GT(data.p_memsz, data.p_filesz);
  return run_path_to(data.p_vaddr + data.p_filesz);
}

// A segment at the last two addresses, its four bytes of file appended.
ElfBytes with_top_segment() {
  ElfBytes elf = module();
  const size_t stack = elf.segment(PT_GNU_STACK);
  Elf64_Phdr top = elf.phdr(stack);
  top.p_type = PT_LOAD;
  top.p_offset = elf.bytes.size();
  top.p_vaddr = UINT64_MAX - 1;
  top.p_filesz = top.p_memsz = 4;
  elf.set_phdr(stack, top);
  elf.bytes += "abcd";
  return elf;
}

// The string table there: the text runs past the top of the address space
// on to address 0, where the file's first bytes are loaded, up to their first NUL.
ElfBytes past_the_top() {
  ElfBytes elf = with_top_segment();
  elf.set_dynamic(DT_STRTAB, UINT64_MAX - 1);
  elf.set_dynamic(DT_RUNPATH, 0);
  return elf;
}

// The string table as built, an offset of 2^63 or more reaching the top
// segment: no string table is that long.
ElfBytes offset_past_any_table() {
  ElfBytes elf = with_top_segment();
  elf.set_dynamic(DT_RUNPATH, UINT64_MAX - 1 - string_table(elf));
  return elf;
}

std::string run_path_of(const ElfBytes& elf, const std::string& path) {
  std::ofstream(path, std::ios::binary) << elf.bytes;
  return devhost::ElfFile(path).run_path();
}

TEST(RunPathTest, ReadOnlyWhereTheLoadedSegmentsPutIt) {
  const std::string longest(devhost::kMostRunPath, 'x');
  const struct {
    const char* what;
    ElfBytes elf;
    std::string expected;
  } cases[] = {
      {"as built", module(), "$ORIGIN"},
      {"a DT_RPATH alone", retagged(DT_RPATH), "$ORIGIN"},
      {"a DT_RPATH after the DT_RUNPATH", with_later_rpath(), "$ORIGIN"},
      {"none", retagged(DT_DEBUG), ""},
      {"unterminated at the end of its segment's file bytes", unterminated_at_segment_end(),
       "tail"},
      {"longer than the most read",
       run_path_at(loaded(module(), PF_R | PF_X).p_vaddr, longest + "y"), longest},
      {"in a segment's memory past its file bytes", in_memory_only(), ""},
      {"in no segment", run_path_to(uint64_t{1} << 40), ""},
      {"an offset past any string table", offset_past_any_table(), ""},
      {"past the top of the address space", past_the_top(),
       "ab" + module().bytes.substr(0, module().bytes.find('\0'))},
  };
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_run_path.so";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_path_of(c.elf, path), c.expected);
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace e2e
