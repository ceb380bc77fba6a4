// qvohost check: a known-answer self-test of a module, for an operator on the
// machine where it is deployed. A few dozen calls of the four functions cover
// their main paths; each answer is compared with the one kept here.
#pragma once

#include <cstdio>

#include "devhost/loader/loader.h"

namespace qvohost {

// Runs every check on `module`, writes one line per failing check and then
// "N passed, M failed" to `out`. Returns true when every check passed.
bool run_checks(const devhost::Module& module, std::FILE* out);

}  // namespace qvohost
