// The trial load as qvohost runs it (devhost/loader/probe.h): qvohost itself,
// given a hidden argument, within a time limit that $QVO_TRIAL_TIMEOUT may
// change. A trial that cannot run is said on standard error, and the module
// is loaded without one.
#pragma once

#include <string>
#include <string_view>

#include "devhost/loader/probe.h"

namespace qvohost {

// The argument that makes qvohost the trial process of a module load.
inline constexpr std::string_view kProbeArgument = "--probe-load";
// The time limit when $QVO_TRIAL_TIMEOUT is not set.
inline constexpr int kTrialSeconds = 10;

// The trial of the module at `path`. Throws std::runtime_error when
// $QVO_TRIAL_TIMEOUT is set but is not a number of seconds above 0.
devhost::ProbeCommand trial_command(const std::string& path);

}  // namespace qvohost
