#include "devhost/runtime/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace devhost {

// printf-style so that call sites stay short; the format attribute checks them.
void fatal(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
  char message[512];
  va_list args;
  va_start(args, format);
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): va_start is right above
  (void)std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  (void)std::fprintf(stderr, "devhost: %s\n", message);
  std::abort();
}

}  // namespace devhost
