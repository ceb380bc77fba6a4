// Streams standard input through a Runner: one value a line, one result a line.
#pragma once

#include <cstdio>

#include "devhost/qvohost/runner.h"

namespace qvohost {

// Returns the exit status: 0 when every line converted, 1 when some line
// failed or the input could not be read or the results written, and 1 at once
// when the module refuses an argument other than the value.
int stream_lines(Runner& runner, bool show, std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace qvohost
