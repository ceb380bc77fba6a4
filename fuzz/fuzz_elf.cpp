// Fuzzes the checks a module file passes before the dynamic loader sees it
// (ElfFile), and what is read from a checked file without loading it: the
// build ID, the digest and the run path. The bytes lie in a memory file, so
// the checks read them as they read a module; nothing is ever loaded.
//
// An input is either the file's bytes as they are or a recipe for a file
// near a shared object: a header that passes or is damaged in one field, a
// table of segments whose offsets, sizes and addresses lie near the file's
// size or anywhere, a dynamic section with address entries and a build-ID
// note. A file the checks accept is checked again here, independently:
// whatever the dynamic loader takes on trust while it maps the file holds.
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "devhost/loader/elf_file.h"
#include "devhost/loader/load_error.h"
#include "devhost/loader/run_path.h"
#include "devhost/loader/sha256.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::check;
using u128 = unsigned __int128;

constexpr size_t kMaxFile = 4096;
constexpr uint64_t kPage = 4096;

// An offset or size near the file's size, a small address, or any value.
uint64_t near(FuzzedDataProvider& in, uint64_t size) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return in.ConsumeIntegral<uint64_t>();
    case 1:
      return UINT64_MAX - in.ConsumeIntegralInRange<uint64_t>(0, 2 * kPage);
    case 2:
      return in.ConsumeIntegralInRange<uint64_t>(0, 16) * kPage +
             in.ConsumeIntegralInRange<uint64_t>(0, 16) * 8;
    default:
      return in.ConsumeIntegralInRange<uint64_t>(0, size + 16);
  }
}

template <typename T>
void put(std::vector<uint8_t>& file, uint64_t at, const T& value) {
  if (at > file.size() || sizeof value > file.size() - at) return;
  std::memcpy(file.data() + at, &value, sizeof value);
}

Elf64_Ehdr header(FuzzedDataProvider& in, size_t size) {
  Elf64_Ehdr h{};
  std::memcpy(h.e_ident, ELFMAG, SELFMAG);
  h.e_ident[EI_CLASS] = ELFCLASS64;
  h.e_ident[EI_DATA] = ELFDATA2LSB;
  h.e_ident[EI_VERSION] = EV_CURRENT;
  h.e_type = ET_DYN;
  h.e_machine = EM_X86_64;
  h.e_version = EV_CURRENT;
  h.e_entry = near(in, size);
  h.e_phoff = in.ConsumeBool() ? sizeof h : near(in, size);
  h.e_ehsize = sizeof h;
  h.e_phentsize = sizeof(Elf64_Phdr);
  h.e_phnum = in.ConsumeIntegralInRange<uint16_t>(0, 8);
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {  // one field damaged, or none
    case 0:
      h.e_ident[in.ConsumeIntegralInRange<int>(0, EI_DATA)] ^= in.ConsumeIntegral<uint8_t>();
      break;
    case 1:
      h.e_type = in.ConsumeIntegral<uint16_t>();
      break;
    case 2:
      h.e_machine = in.ConsumeIntegral<uint16_t>();
      break;
    case 3:
      h.e_phentsize = in.ConsumeIntegral<uint16_t>();
      break;
    case 4:
      h.e_phnum = in.ConsumeIntegral<uint16_t>();
      break;
    default:
      break;
  }
  return h;
}

Elf64_Phdr segment(FuzzedDataProvider& in, size_t size) {
  static constexpr std::array<uint32_t, 8> kTypes = {PT_LOAD, PT_LOAD, PT_LOAD,      PT_DYNAMIC,
                                                     PT_NOTE, PT_PHDR, PT_GNU_STACK, PT_NULL};
  static constexpr std::array<uint64_t, 5> kAligns = {0, 1, 4, 8, kPage};
  Elf64_Phdr s{};
  s.p_type = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? in.ConsumeIntegral<uint32_t>()
                                                        : in.PickValueInArray(kTypes);
  s.p_flags = PF_R;
  s.p_offset = near(in, size);
  s.p_vaddr = in.ConsumeBool() ? s.p_offset : near(in, size);
  s.p_filesz = near(in, size);
  s.p_memsz =
      in.ConsumeBool() ? s.p_filesz + in.ConsumeIntegralInRange<uint64_t>(0, 64) : near(in, size);
  s.p_align = in.PickValueInArray(kAligns);
  return s;
}

// Dynamic entries: address tags among others, pointing into a segment or
// anywhere; run paths a short way into the strings.
void dynamic_section(FuzzedDataProvider& in, const Elf64_Phdr& s,
                     const std::vector<Elf64_Phdr>& segments, std::vector<uint8_t>& file) {
  static constexpr std::array<int64_t, 12> kTags = {
      DT_STRTAB, DT_SYMTAB, DT_GNU_HASH, DT_HASH,  DT_RELA, DT_JMPREL,
      DT_INIT,   DT_NEEDED, DT_RUNPATH,  DT_RPATH, DT_NULL, DT_INIT_ARRAY};
  const int entries = in.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < entries; ++i) {
    Elf64_Dyn d{};
    d.d_tag = in.PickValueInArray(kTags);
    if (d.d_tag == DT_RUNPATH || d.d_tag == DT_RPATH) {
      d.d_un.d_val = in.ConsumeIntegralInRange<uint64_t>(0, 64);
    } else if (in.ConsumeBool()) {
      const auto any = in.ConsumeIntegralInRange<size_t>(0, segments.size() - 1);
      d.d_un.d_ptr = segments[any].p_vaddr + in.ConsumeIntegralInRange<uint64_t>(0, 256);
    } else {
      d.d_un.d_ptr = near(in, file.size());
    }
    put(file, s.p_offset + i * sizeof d, d);
  }
}

void build_id_note(FuzzedDataProvider& in, const Elf64_Phdr& s, std::vector<uint8_t>& file) {
  Elf64_Nhdr note{};
  note.n_namesz = in.ConsumeBool() ? sizeof ELF_NOTE_GNU : in.ConsumeIntegral<uint32_t>();
  note.n_descsz = in.ConsumeBool() ? in.ConsumeIntegralInRange<uint32_t>(0, 40)
                                   : in.ConsumeIntegral<uint32_t>();
  note.n_type = in.ConsumeBool() ? NT_GNU_BUILD_ID : in.ConsumeIntegral<uint32_t>();
  put(file, s.p_offset, note);
  put(file, s.p_offset + sizeof note, std::array<char, 4>{'G', 'N', 'U', '\0'});
}

std::vector<uint8_t> recipe(FuzzedDataProvider& in) {
  const auto size = in.ConsumeIntegralInRange<size_t>(0, kMaxFile);
  const Elf64_Ehdr h = header(in, size);
  std::vector<Elf64_Phdr> segments(in.ConsumeIntegralInRange<size_t>(0, 8));
  for (Elf64_Phdr& s : segments) s = segment(in, size);
  std::vector<uint8_t> file = in.ConsumeBytes<uint8_t>(size);
  file.resize(size);
  put(file, 0, h);
  for (size_t i = 0; i < segments.size(); ++i) {
    put(file, h.e_phoff + i * sizeof(Elf64_Phdr), segments[i]);
  }
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type == PT_DYNAMIC) dynamic_section(in, s, segments, file);
    if (s.p_type == PT_NOTE) build_id_note(in, s, file);
  }
  return file;
}

// The file as a memory file, named by a path under /proc as a module is by the loader.
class MemoryFile {
 public:
  explicit MemoryFile(const std::vector<uint8_t>& bytes)
      : fd_(memfd_create("fuzz_elf", MFD_CLOEXEC)) {
    check(fd_ >= 0, "memfd_create failed");
    check(write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()),
          "writing the memory file failed");
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { close(fd_); }
  [[nodiscard]] std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

bool within(u128 offset, u128 size, u128 file_size) { return offset + size <= file_size; }

bool in_load(const std::vector<Elf64_Phdr>& segments, u128 address, u128 size) {
  return std::any_of(segments.begin(), segments.end(), [&](const Elf64_Phdr& s) {
    return s.p_type == PT_LOAD && address >= s.p_vaddr &&
           address + size <= u128{s.p_vaddr} + s.p_memsz;
  });
}

// What an accepted file must be, worked out from its bytes alone.
void check_accepted(const devhost::ElfFile& f, const std::vector<uint8_t>& file,
                    const std::string& detail) {
  Elf64_Ehdr h{};
  check(file.size() >= sizeof h, "accepted a file shorter than an ELF header", detail);
  std::memcpy(&h, file.data(), sizeof h);
  check(std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == ELFCLASS64 &&
            h.e_ident[EI_DATA] == ELFDATA2LSB && h.e_type == ET_DYN && h.e_machine == EM_X86_64,
        "accepted a file that is no x86-64 ELF shared object", detail);
  check(h.e_phentsize == sizeof(Elf64_Phdr) &&
            within(h.e_phoff, u128{h.e_phnum} * sizeof(Elf64_Phdr), file.size()),
        "accepted a segment table outside the file", detail);
  check(f.entry() == h.e_entry, "entry differs from the header", detail);
  const std::vector<Elf64_Phdr>& segments = f.segments();
  check(segments.size() == h.e_phnum && std::memcmp(segments.data(), file.data() + h.e_phoff,
                                                    segments.size() * sizeof(Elf64_Phdr)) == 0,
        "segments differ from the file's table", detail);

  bool loads = false;
  uint64_t last_address = 0;
  u128 next_free_page = 0;  // the first page above those the segments so far reach
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_LOAD) continue;
    check(within(s.p_offset, s.p_filesz, file.size()), "accepted a segment past the end", detail);
    check(!loads || s.p_vaddr >= last_address, "accepted segments out of address order", detail);
    loads = true;
    last_address = s.p_vaddr;
    if (s.p_memsz == 0) continue;
    check(s.p_vaddr / kPage >= next_free_page, "accepted loaded segments that share a page",
          detail);
    const u128 last = std::min<u128>(u128{s.p_vaddr} + s.p_memsz - 1, UINT64_MAX);
    next_free_page = std::max(next_free_page, last / kPage + 1);
  }
  check(loads, "accepted a file with no loaded segment", detail);

  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC) continue;
    check(within(s.p_offset, s.p_filesz, file.size()), "accepted a dynamic section past the end",
          detail);
    check(in_load(segments, s.p_vaddr, s.p_memsz), "accepted a dynamic section outside", detail);
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= s.p_filesz; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d{};
      std::memcpy(&d, file.data() + s.p_offset + at, sizeof d);
      if (d.d_tag == DT_NULL) break;
      const bool address = d.d_tag == DT_STRTAB || d.d_tag == DT_SYMTAB || d.d_tag == DT_GNU_HASH ||
                           d.d_tag == DT_HASH || d.d_tag == DT_RELA || d.d_tag == DT_JMPREL ||
                           d.d_tag == DT_INIT || d.d_tag == DT_INIT_ARRAY;
      check(!address || in_load(segments, d.d_un.d_ptr, 1),
            "accepted a dynamic entry that points outside", detail);
    }
  }
}

// The run path worked out from the bytes alone: the last string table and
// the last DT_RUNPATH, else the last DT_RPATH, its text taken byte by byte
// where the first loaded segment whose file bytes hold each address puts it.
std::string expected_run_path(const std::vector<Elf64_Phdr>& segments,
                              const std::vector<uint8_t>& file) {
  uint64_t strings = 0;
  Elf64_Dyn named{DT_NULL, {0}};
  for (const Elf64_Phdr& s : segments) {
    if (s.p_type != PT_DYNAMIC) continue;
    for (uint64_t at = 0; at + sizeof(Elf64_Dyn) <= s.p_filesz; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d{};
      std::memcpy(&d, file.data() + s.p_offset + at, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag == DT_STRTAB) strings = d.d_un.d_ptr;
      if (d.d_tag == DT_RUNPATH || (d.d_tag == DT_RPATH && named.d_tag != DT_RUNPATH)) named = d;
    }
  }
  if (named.d_tag == DT_NULL || strings == 0 || named.d_un.d_val > INT64_MAX) return "";
  std::string text;
  for (uint64_t a = strings + named.d_un.d_val; text.size() < devhost::kMostRunPath; ++a) {
    const auto s = std::find_if(segments.begin(), segments.end(), [a](const Elf64_Phdr& p) {
      return p.p_type == PT_LOAD && a >= p.p_vaddr && a - p.p_vaddr < p.p_filesz;
    });
    if (s == segments.end() || file[s->p_offset + (a - s->p_vaddr)] == '\0') break;
    text += static_cast<char>(file[s->p_offset + (a - s->p_vaddr)]);
  }
  return text;
}

// What is read from a checked file: each text is made of the file's bytes.
void check_reads(const devhost::ElfFile& f, const std::vector<uint8_t>& file,
                 const std::string& detail) {
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  const auto found = [bytes](const std::string& text) {
    return bytes.find(text) != std::string_view::npos;
  };
  check(found(f.gnu_build_id()), "build ID not among the file's bytes", detail);
  check(f.run_path() == expected_run_path(f.segments(), file), "run path differs from the file's",
        detail);
  (void)devhost::origin_note(f, "libx.so: cannot open shared object file: No such file");
  devhost::Sha256 digest;
  digest.update(file.data(), file.size());
  const devhost::Sha256::Digest expected = digest.finish();
  check(f.sha256() == devhost::to_hex(expected.data(), expected.size()),
        "digest differs from the file's bytes'", detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<uint8_t> file =
      in.ConsumeBool() ? in.ConsumeBytes<uint8_t>(kMaxFile) : recipe(in);
  const MemoryFile memory(file);
  const std::string detail = "file " + fuzz::hex(file.data(), std::min<size_t>(file.size(), 512));
  try {
    const devhost::ElfFile f(memory.path());
    check_accepted(f, file, detail);
    check_reads(f, file, detail);
  } catch (const devhost::LoadError& e) {
    check(e.kind() == devhost::LoadError::Kind::kNotSharedObject,
          "a memory file refused as missing or unreadable", detail + "\n" + e.what());
  }
  return 0;
}
