// What a module's run path (ElfFile::run_path) means for a module loaded
// through its open file: the dynamic loader expands "$ORIGIN" to the folder
// of the name it opened, /proc/self/fd, so a library the module expects
// beside it is not found there.
#pragma once

#include <string>

#include "devhost/loader/elf_file.h"

namespace devhost {

// For a refusal `why` of the dynamic loader: when it could not find another
// file (a library the module needs) and the module's run path holds
// "$ORIGIN", a note saying so and what to do; else empty.
std::string origin_note(const ElfFile& file, const std::string& why);

}  // namespace devhost
