// Checks, before the dynamic loader sees it, that a file is a whole x86-64
// ELF shared object, and reads the entry address its header records. A file
// cut short would let the loader map segments past its end and fault on them.
#pragma once

#include <cstdint>
#include <string>

namespace devhost {

// Throws LoadError (kNoFile or kNotSharedObject).
uint64_t checked_elf_entry(const std::string& path);

}  // namespace devhost
