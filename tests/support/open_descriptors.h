// How many descriptors the test process has open, to show that an operation
// leaves none behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace testsupport {

inline size_t open_descriptors() {
  const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
  return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

}  // namespace testsupport
