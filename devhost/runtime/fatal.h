// Stops the process with a message: the stand-in host's answer to a module
// that breaks the host's rules (a foreign address, a mark from nowhere).
#pragma once

namespace devhost {

[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace devhost
