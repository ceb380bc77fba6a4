// Streams standard input through a Runner: one value a line, one result a
// line (with -z: values and results end with a NUL).
#pragma once

#include <cstdio>

#include "devhost/qvohost/runner.h"

namespace qvohost {

struct StreamSettings {
  bool show = false;
  bool zero_terminated = false;
  int64_t header = 0;  // lines passed on unchanged first
  InvalidMode invalid = InvalidMode::kFail;
  // A longer value is refused while it is read: the rest of it is skipped,
  // not stored, so memory stays within this bound.
  size_t max_value = kMaxValueBytes;
};

struct Value;
// Why the reader skipped a value (refused_length above 0): longer than
// max_value, or no memory to hold it.
Outcome skipped_value(const Value& value, uint64_t max_value);

// Reads the values from descriptor `in`. Results are written in large blocks
// while more input is ready, and each as soon as none is, before the read
// that waits for it.
//
// Returns the exit status: 0 when every value converted whole, 1 when some
// value failed or was cut (under --invalid=fail or abort, bad_values.h) or
// the input could not be read or the results written (the stream stops at
// the first write that fails), and 1 at once when the module refuses an
// argument other than the value.
int stream_lines(Runner& runner, const StreamSettings& settings, int in, std::FILE* out,
                 std::FILE* err);

}  // namespace qvohost
