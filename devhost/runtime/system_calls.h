// The system calls devhost makes on descriptors, each written once: reads and
// writes that a signal's arrival does not cut short (they retry EINTR), and
// descriptors kept off the standard three.
//
// All of them call only async-signal-safe functions and touch no memory but
// their arguments, so a signal handler may use them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace devhost {

// read(2), retried when a signal interrupts it: the bytes read, 0 at the
// end, or -1 with errno (EAGAIN on a non-blocking descriptor with nothing ready).
ssize_t read_some(int fd, void* to, size_t size);

// pread(2), retried likewise.
ssize_t read_some_at(int fd, void* to, size_t size, uint64_t offset);

// Reads exactly `size` bytes from `offset`: false on an error or when the
// file ends first.
bool read_fully_at(int fd, void* to, uint64_t size, uint64_t offset);

// Writes all of `bytes`: false on an error or a write that takes nothing.
bool write_fully(int fd, std::string_view bytes);

// A copy of `fd` numbered above standard error, closed on exec; the original
// stays open. -1 with errno when none can be made.
int copy_above_standard(int fd);

// `fd` itself when it is not one of the standard three (or is negative);
// else a copy of it above them, the original closed, so that the host's own
// use of standard input, output or error never reaches it. -1 with the
// copy's errno when that cannot be made, the original closed all the same.
int move_above_standard(int fd);

}  // namespace devhost
