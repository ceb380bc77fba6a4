// The names of a module's exported symbols by address, read from its file:
// the dynamic symbol table that its section headers point at, every offset
// and size checked against the file. This names addresses without the
// dynamic loader's lookup by address (dladdr), which walks the whole hash
// table and trusts every word of it, so that a damaged table the load never
// touched cannot fault a host that only wants names.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "devhost/loader/elf_file.h"

namespace devhost {

class SymbolNames {
 public:
  // The names of `file` as loaded at `load_base`; none when the file has no
  // dynamic symbol table that its section headers name and that lies in it.
  SymbolNames(const ElfFile& file, uintptr_t load_base);

  // The name of an exported symbol that begins at `address` (the first in the
  // table, as the dynamic loader picks), or empty.
  [[nodiscard]] std::string_view at(const void* address) const;

 private:
  void read(const ElfFile& file);

  uintptr_t base_;
  std::map<uint64_t, std::string> names_;  // by address relative to the load base
};

}  // namespace devhost
