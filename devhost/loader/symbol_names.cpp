/*
 * Reads the first dynamic symbol table that the section headers name into a map from file address
 * to name, and answers lookups by subtracting the load base. Each table is copied out only when it
 * fits in the file, and every name must end inside its string table.
 */
#include "devhost/loader/symbol_names.h"

#include <elf.h>

#include <cstring>
#include <vector>

namespace devhost {
namespace {

// `count` entries of T at `offset` in the file, or none when they do not all lie in it.
template <typename T>
std::vector<T> read_table(const ElfFile& file, uint64_t offset, uint64_t count) {
  // Comparing against the file size divided by the entry size keeps count times sizeof(T) from
  // overflowing.
  if (count > file.size() / sizeof(T)) return {};
  std::vector<T> table(count);
  if (!file.read_at(offset, table.data(), count * sizeof(T))) return {};
  return table;
}

// What the dynamic loader would name an address by: defined, and no
// thread-local or absolute value.
bool names_an_address(const Elf64_Sym& s) {
  return s.st_shndx != SHN_UNDEF && s.st_shndx != SHN_ABS && ELF64_ST_TYPE(s.st_info) != STT_TLS;
}

}  // namespace

SymbolNames::SymbolNames(const ElfFile& file, uintptr_t load_base) : base_(load_base) {
  read(file);
}

void SymbolNames::read(const ElfFile& file) {
  Elf64_Ehdr header{};
  // Section headers of another size cannot be read as Elf64_Shdr, so such a file gives no names.
  if (!file.read_at(0, &header, sizeof header) || header.e_shentsize != sizeof(Elf64_Shdr)) return;
  const auto sections = read_table<Elf64_Shdr>(file, header.e_shoff, header.e_shnum);
  for (const Elf64_Shdr& table : sections) {
    if (table.sh_type != SHT_DYNSYM || table.sh_entsize != sizeof(Elf64_Sym) ||
        table.sh_link >= sections.size()) {
      continue;
    }
    const Elf64_Shdr& strings = sections[table.sh_link];
    const auto symbols =
        read_table<Elf64_Sym>(file, table.sh_offset, table.sh_size / sizeof(Elf64_Sym));
    const auto text = read_table<char>(file, strings.sh_offset, strings.sh_size);
    for (const Elf64_Sym& s : symbols) {
      if (!names_an_address(s) || s.st_name >= text.size()) continue;
      const char* name = text.data() + s.st_name;
      const void* nul = std::memchr(name, '\0', text.size() - s.st_name);
      // A name with no terminator inside the table, or an empty name, is skipped.
      if (nul == nullptr || name == nul) continue;
      // emplace keeps the first name met at an address, so later symbols at the same address do
      // not replace it.
      names_.emplace(s.st_value, std::string(name, static_cast<const char*>(nul)));
    }
    // Only the first usable table is read, even when it yields no names.
    return;
  }
}

std::string_view SymbolNames::at(const void* address) const {
  const auto a = reinterpret_cast<uintptr_t>(address);
  if (a < base_) return {};
  // With base 0x7f0000, the address 0x7f1230 looks up 0x1230.
  const auto it = names_.find(a - base_);
  return it == names_.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace devhost
