// qvohost's exit statuses, the ones --help and the manual page list.
#pragma once

namespace qvohost {

inline constexpr int kExitDone = 0;
// A check failed, a value or argument was refused or cut, or input or
// output failed.
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;  // the command line is wrong
// The module could not be loaded, or crashed, exited or overran the
// trial's time limit while it loaded.
inline constexpr int kExitLoad = 3;

}  // namespace qvohost
