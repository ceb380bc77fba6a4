// Result printing shared by single calls and streams.
#pragma once

#include <string>

#include "devhost/qvohost/runner.h"

namespace qvohost {

// Appends one result ended by `end` (a newline, or a NUL with -z): the text,
// or with --show "[text] status=0"; a failed value gives an empty result
// (with --show, its status and marked argument, a note that the host refused
// it before the call, or that its result was withheld).
void append_result(std::string& out, const Outcome& outcome, bool show, char end = '\n');

}  // namespace qvohost
