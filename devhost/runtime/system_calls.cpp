/*
 * Wraps read, pread, write and fcntl in loops that retry EINTR. read_fully_at and write_fully also
 * carry on after partial transfers, moving the pointer, offset and remaining count by each result.
 * move_above_standard builds on copy_above_standard.
 */
#include "devhost/runtime/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace devhost {

ssize_t read_some(int fd, void* to, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, to, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t read_some_at(int fd, void* to, size_t size, uint64_t offset) {
  for (;;) {
    const ssize_t n = pread(fd, to, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool read_fully_at(int fd, void* to, uint64_t size, uint64_t offset) {
  auto* bytes = static_cast<char*>(to);
  while (size > 0) {
    const ssize_t n = read_some_at(fd, bytes, size, offset);
    // A 0 here means the file ended before size bytes arrived.
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failure, so the loop cannot spin forever.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// F_DUPFD_CLOEXEC picks the lowest free descriptor of 3 or more.
int copy_above_standard(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

int move_above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = copy_above_standard(fd);
  // The copy's errno is saved because close may overwrite it.
  const int why = errno;
  close(fd);
  errno = why;
  return moved;
}

}  // namespace devhost
