// Result printing shared by single calls and streams.
#pragma once

#include <string>

#include "devhost/qvohost/runner.h"

namespace qvohost {

// Appends one result line: the text, or with --show "[text] status=0"; a
// failed value gives an empty line (with --show, its status and marked argument,
// or a note that the host refused it before the call).
void append_result(std::string& out, const Outcome& outcome, bool show);

}  // namespace qvohost
