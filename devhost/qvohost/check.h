// qvohost check: a known-answer self-test of a module, for an operator on the
// machine where it is deployed. A few dozen calls of the four functions cover
// their main paths; each answer is compared with the one kept here.
#pragma once

#include <cstdio>
#include <string>

#include "devhost/loader/probe.h"

namespace qvohost {

// Loads the module (throws devhost::LoadError), after a trial load by `probe`
// when given, runs every check, writes one line per failing check and then
// "N passed, M failed" to `out`. Returns true when every check passed.
bool run_checks(const std::string& module_path, std::FILE* out,
                const devhost::ProbeCommand& probe = {});

}  // namespace qvohost
