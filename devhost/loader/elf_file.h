// Checks, before the dynamic loader sees it, that a file is a whole x86-64
// ELF shared object, and reads the entry address its header records. A file
// cut short would let the loader map segments past its end and fault on them.
// Also reads the GNU build ID that the linker notes in the file.
#pragma once

#include <cstdint>
#include <string>

namespace devhost {

// Throws LoadError (kNoFile or kNotSharedObject).
uint64_t checked_elf_entry(const std::string& path);

// The bytes of the file's GNU build-ID note, or empty when it has none. Throws
// as checked_elf_entry does.
std::string gnu_build_id(const std::string& path);

}  // namespace devhost
