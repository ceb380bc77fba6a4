// Sizes of block that no memory holds, for tests of a pool's "no memory".
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Past the user address space (the C heap says no), and past what a pool's
// size arithmetic takes (refused before the heap). A sanitizer's heap stops
// the process on the first instead of saying no.
inline std::vector<int64_t> sizes_beyond_memory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return {INT64_MAX};
#else
  return {int64_t{1} << 48, INT64_MAX};
#endif
}

}  // namespace testsupport
